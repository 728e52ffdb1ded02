// An information sequence held in memory as a tree, with a readable text form that reads back
// to the same bytes. Used by krvstore and by tests to build diagram files from text.
//
// Text form (one item a line, "#" starts a comment line):
//   attr TAG [len=N] VALUE...        VALUE: text="..." | hex=0a0b.. | int=N (4 bytes) | short=N
//   node TYPE id=ID extra=E1,E2 {    then the node's attributes and child nodes, then "}"
// When several value fields are given the first of text, hex, int, short is taken; len, when
// present, must equal the value length plus 2.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/SDLObject.h"

namespace krv {

struct InfoAttribute {
  int tag = 0;
  std::vector<std::uint8_t> value;
};

struct InfoNode {
  int type = 0;
  std::int32_t id = 0;
  int extra1 = 0;
  int extra2 = 0;
  std::vector<InfoAttribute> attributes;
  std::vector<InfoNode> children;
};

struct InformationTree {
  std::vector<InfoAttribute> attributes;
  std::vector<InfoNode> nodes;
};

[[nodiscard]] bool readInformationTree(SDLObject& object, int type, std::string_view name,
                                       InformationTree* tree, std::string* err);
[[nodiscard]] bool writeInformationTree(SDLObject& object, int type, std::string_view name,
                                        const InformationTree& tree, std::string* err);

std::string formatInformationTree(const InformationTree& tree);
// *err names the line ("line 3: ...").
[[nodiscard]] bool parseInformationTree(std::string_view text, InformationTree* tree,
                                        std::string* err);

}  // namespace krv
