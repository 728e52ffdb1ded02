/*
 * Turns a diagram's page-order component into a list of PageOrderEntry. The file version chooses a
 * layout through pageLayoutOf, which decides the width of the kind attribute and which tags count;
 * old-layout kinds are then mapped by diagram type through translateOldPageKind. readPageOrder
 * clears the list, reads the first of two component names that exists, and numbers unnumbered
 * leading pages in version 10 and 11 files.
 */
#include "diagram/PageOrderReader.h"

#include "diagram/DiagramTypeCode.h"

namespace krv {
namespace {

constexpr int kPageNode = 33;
constexpr int kTagKind = 8;
constexpr int kTagName = 12;
constexpr int kTagNumber = 29;
constexpr int kTagFlag50 = 50;
constexpr int kTagFlag51 = 51;

bool nonzero(std::span<const std::uint8_t> value) { return attributeInt32(value) != 0; }

}  // namespace

PageLayout pageLayoutOf(int fileVersion) {
  switch (fileVersion) {
    case 1:
    case 2:
    case 5:
      return PageLayout::kOld;
    case 7:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
      return PageLayout::kNew;
    default:
      // Example: versions 18 to 23 have the new layout; 3, 16 or 24 have none.
      return fileVersion >= 18 && fileVersion <= 23 ? PageLayout::kNew : PageLayout::kNone;
  }
}

int translateOldPageKind(int diagramType, int kind) {
  switch (diagramType) {
    case DiagramTypeCode::kPackage:
      return 9;
    case DiagramTypeCode::kBlockType:
      // Block types map old kind 1 to 10 and 2 to 11, process types 4 to 13 and 5 to 14, other
      // kinds unchanged; packages and service types map every kind to 9 and 12.
      return kind == 1 ? 10 : kind == 2 ? 11 : kind;
    case DiagramTypeCode::kServiceType:
      return 12;
    case DiagramTypeCode::kProcessType:
      return kind == 4 ? 13 : kind == 5 ? 14 : kind;
    default:
      return kind;
  }
}

bool PageOrderReader::readPages(std::string* err) {
  return readFirstOf(kSDInformation, {"!%()PageOrder", "PageOrder"}, err);
}

bool PageOrderReader::node(int type, std::int32_t, int, int, int, void*) {
  const PageLayout layout = pageLayoutOf(object_.fileVersion());
  // Non-page nodes, and every node of a file with no layout, are skipped with their children, so
  // such files give an empty list.
  if (type != kPageNode || layout == PageLayout::kNone) return skipNode();
  PageOrderEntry entry;
  bool hasKind = false;
  bool ok = readAttributeList([&](int tag, std::span<const std::uint8_t> value) {
    if (tag == kTagKind) {
      hasKind = true;
      // Old files store the kind in 16 bits, new ones in 32.
      entry.kind = layout == PageLayout::kOld ? attributeInt16(value) : attributeInt32(value);
    } else if (tag == kTagName) {
      entry.name = attributeText(value);
    } else if (layout == PageLayout::kNew && tag == kTagNumber) {
      entry.number = attributeInt32(value);
    } else if (layout == PageLayout::kNew && tag == kTagFlag50) {
      entry.flag50 = nonzero(value);
    } else if (layout == PageLayout::kNew && tag == kTagFlag51) {
      entry.flag51 = nonzero(value);
    }
  });
  if (!ok) return false;
  // Pages nested in a page without a kind are not listed either.
  if (!hasKind) return skipChildren();
  if (layout == PageLayout::kOld) entry.kind = translateOldPageKind(diagramType_, entry.kind);
  pages_->push_back(std::move(entry));
  // Nested page nodes are read too and listed after their parent.
  return readChildren(nullptr);
}

bool readPageOrder(SDLObject& object, int diagramType, std::vector<PageOrderEntry>* pages,
                   std::string* err) {
  pages->clear();
  PageOrderReader reader(object, pages, diagramType);
  if (!reader.readPages(err)) return false;
  const int version = object.fileVersion();
  if (version != 10 && version != 11) return true;
  // Numbering stops at the first page with a number. Example: numbers 0, 0, 5, 0 become 1, 2, 5,
  // 0.
  for (std::size_t i = 0; i < pages->size() && (*pages)[i].number == 0; ++i)
    (*pages)[i].number = static_cast<int>(i) + 1;
  return true;
}

}  // namespace krv
