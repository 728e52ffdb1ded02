// The pages of a diagram in their order, read from its page-order component, and the
// documents listed by an object-model diagram.
//
// Page-order nodes (type 33) by file version:
//   versions 1, 2, 5       attribute 8 = page kind (16 bits), 12 = name; kinds are translated
//                          by the diagram's type (package, block/service/process type)
//   versions 7, 10, 11, 13, 14, 15, 18..23
//                          8 = kind (32 bits), 12 = name, 29 = number, 50 and 51 = flags
//   other versions         no pages
// A page node without attribute 8 is skipped with everything below it.
#pragma once

#include <string>
#include <vector>

#include "diagram/SDDataSequence.h"

namespace krv {

struct PageOrderEntry {
  std::string name;
  int kind = -1;
  bool flag50 = false;
  bool flag51 = false;
  int number = 0;  // 0 = none
};

enum class PageLayout { kNone, kOld, kNew };

// Which layout of editor data a file of fileVersion holds.
PageLayout pageLayoutOf(int fileVersion);

class PageOrderReader final : public SDInputDataSequence {
 public:
  PageOrderReader(SDLObject& object, std::vector<PageOrderEntry>* pages, int diagramType)
      : SDInputDataSequence(object), pages_(pages), diagramType_(diagramType) {}

  // Reads "!%()PageOrder", else "PageOrder".
  [[nodiscard]] bool readPages(std::string* err);

 protected:
  bool attribute(int, std::span<const std::uint8_t>) override { return true; }
  bool node(int type, std::int32_t id, int extra1, int extra2, int depth, void* parent) override;

 private:
  std::vector<PageOrderEntry>* pages_;
  int diagramType_;
};

// The page kind an old file's kind stands for in a diagram of diagramType.
int translateOldPageKind(int diagramType, int kind);

// Reads the page order of an open diagram file; pages numbered 0 of version 10 and 11 files are
// numbered in order up to the first page that has a number.
[[nodiscard]] bool readPageOrder(SDLObject& object, int diagramType,
                                 std::vector<PageOrderEntry>* pages, std::string* err);

}  // namespace krv
