// The documents an object-model diagram lists, in order: nodes of type 92 in
// "!%()DocumentOrder" (older files "DocumentOrder"), attribute 12 = name, 30 = kind (16 bits).
#pragma once

#include <string>
#include <vector>

#include "diagram/SDDataSequence.h"

namespace krv {

struct DocumentOrderEntry {
  std::string name;
  int kind = -1;  // DiagramTypeCode
  std::string file;
  int flags = 0;
};

class DocumentOrderReader final : public SDInputDataSequence {
 public:
  DocumentOrderReader(SDLObject& object, std::vector<DocumentOrderEntry>* documents)
      : SDInputDataSequence(object), documents_(documents) {}

  [[nodiscard]] bool readDocuments(std::string* err);

 protected:
  bool attribute(int, std::span<const std::uint8_t>) override { return true; }
  bool node(int type, std::int32_t id, int extra1, int extra2, int depth, void* parent) override;

 private:
  std::vector<DocumentOrderEntry>* documents_;
};

[[nodiscard]] bool readDocumentOrder(SDLObject& object, std::vector<DocumentOrderEntry>* documents,
                                     std::string* err);

}  // namespace krv
