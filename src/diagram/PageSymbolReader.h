// The symbols of one SDL page, read into a tree of SDLSymbolNode under a root of kind 31.
//
// A page is the component named by the page: type 10, or type 9 as some files store it. Symbol
// nodes by kind:
//   grouped symbols (references, text symbol 57 ...)   a node linked to its parent
//   graphical symbols 5, 6, 9, 11, 15, 46..49, 53, 64, 65, 155..157
//                                                       a node with its own geometry; 9, 11 and
//                                                       53 are reference-only
//   lines and attached texts 14, 58, 59, 96             a graphical node
//   text nodes 26, 56                                   their attributes 12, 54, 77, 92 belong
//                                                       to the enclosing symbol
//   1, 31, 41, 158, 159                                 page frame and page information
//   other kinds                                         skipped; their children are read
// Attribute 12 is a symbol's text (the first one met counts), 17 nonzero makes it reference-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diagram/SDDataSequence.h"
#include "diagram/SDLSymbolNode.h"

namespace krv {

inline constexpr int kSymbolPageRoot = 31;

struct PageInformation {
  std::string text;  // top-level attribute 13
  std::optional<std::pair<std::int32_t, std::int32_t>> value7, value5;
  std::optional<std::int32_t> value40, value77;
};

class PageSymbolReader final : public SDInputDataSequence {
 public:
  // root receives the symbols; info, when given, the page information.
  PageSymbolReader(SDLObject& object, SDLSymbolNode* root, PageInformation* info = nullptr)
      : SDInputDataSequence(object), root_(root), info_(info) {}

  // *missing is set (and false returned) when the file has no component for the page.
  [[nodiscard]] bool readPage(std::string_view pageName, bool* missing, std::string* err);

 protected:
  bool attribute(int tag, std::span<const std::uint8_t> value) override;
  bool node(int type, std::int32_t id, int extra1, int extra2, int depth, void* parent) override;

 private:
  bool readSymbol(int kind, std::int32_t id, bool graphical, SDLSymbolNode* parent);
  bool readTextNode(SDLSymbolNode* enclosing);
  bool readPageValues(int kind, SDLSymbolNode* parent);

  SDLSymbolNode* root_;
  PageInformation* info_;
};

}  // namespace krv
