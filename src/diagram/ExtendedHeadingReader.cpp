/*
 * Fills one ExtendedHeading from a header-text or unit-text component. The two read methods choose
 * which component names are tried. node copies attributes 12, 70, 77 and 52 of every type-56 node
 * into the same output, so a later node overwrites the values an earlier one set.
 */
#include "diagram/ExtendedHeadingReader.h"

namespace krv {

bool ExtendedHeadingReader::readHeaderText(std::string* err) {
  return readFirstOf(kSDInformation, {"!%()HeaderText", "HeaderText"}, err);
}

bool ExtendedHeadingReader::readUnitText(std::string* err) {
  return readFirstOf(kSDInformation, {"!%&()UnitText", "!%()UnitText", "UnitText"}, err);
}

bool ExtendedHeadingReader::node(int type, std::int32_t, int, int, int, void*) {
  if (type != 56) return skipNode();
  bool ok = readAttributeList([&](int tag, std::span<const std::uint8_t> value) {
    switch (tag) {
      case 12:
        out_->text = attributeText(value);
        break;
      case 70:
        out_->value70 = attributeInt32(value);
        break;
      case 77:
        out_->value77 = attributeInt32(value);
        break;
      case 52:
        out_->value52 = attributeInt32(value);
        break;
      // Other tags are ignored, and a value keeps its earlier setting unless a later node repeats
      // the tag.
      default:
        break;
    }
  });
  return ok && readChildren(nullptr);
}

}  // namespace krv
