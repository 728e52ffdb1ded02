/*
 * Builds a tree of SDLSymbolNode for one SDL page. kKinds maps each node kind to a group, and
 * node() dispatches on that group; each symbol read is passed as parent context to its children,
 * so nesting in the file becomes nesting in the tree, while text nodes give their text and
 * attributes to the enclosing symbol instead of making a node. Page values of a kind-31 node, and
 * attribute 13, go to info_ when one was given. readPage tries the overview-information component
 * first, then the information one.
 */
#include "diagram/PageSymbolReader.h"

#include <algorithm>

#include "diagram/PageOrderReader.h"

namespace krv {
namespace {

enum class SymbolGroup { kGrouped, kGraphical, kLine, kText, kPage, kOther };

struct KindRange {
  int first, last;
  SymbolGroup group;
};

// Kinds not covered, such as 20, 27, 29, 33, 42, 68 to 95 and 97 to 152, fall to kOther.
constexpr KindRange kKinds[] = {
    {1, 1, SymbolGroup::kPage},          {2, 4, SymbolGroup::kGrouped},
    {5, 6, SymbolGroup::kGraphical},     {7, 8, SymbolGroup::kGrouped},
    {9, 9, SymbolGroup::kGraphical},     {10, 10, SymbolGroup::kGrouped},
    {11, 11, SymbolGroup::kGraphical},   {12, 13, SymbolGroup::kGrouped},
    {14, 14, SymbolGroup::kLine},        {15, 15, SymbolGroup::kGraphical},
    {16, 19, SymbolGroup::kGrouped},     {21, 25, SymbolGroup::kGrouped},
    {26, 26, SymbolGroup::kText},        {28, 28, SymbolGroup::kGrouped},
    {30, 30, SymbolGroup::kGrouped},     {31, 31, SymbolGroup::kPage},
    {32, 32, SymbolGroup::kGrouped},     {34, 40, SymbolGroup::kGrouped},
    {41, 41, SymbolGroup::kPage},        {43, 45, SymbolGroup::kGrouped},
    {46, 49, SymbolGroup::kGraphical},   {50, 52, SymbolGroup::kGrouped},
    {53, 53, SymbolGroup::kGraphical},   {54, 55, SymbolGroup::kGrouped},
    {56, 56, SymbolGroup::kText},        {57, 57, SymbolGroup::kGrouped},
    {58, 59, SymbolGroup::kLine},        {60, 63, SymbolGroup::kGrouped},
    {64, 65, SymbolGroup::kGraphical},   {66, 67, SymbolGroup::kGrouped},
    {96, 96, SymbolGroup::kLine},        {153, 154, SymbolGroup::kGrouped},
    {155, 157, SymbolGroup::kGraphical}, {158, 159, SymbolGroup::kPage},
};

SymbolGroup groupOf(int kind) {
  for (const KindRange& r : kKinds)
    if (kind >= r.first && kind <= r.last) return r.group;
  return SymbolGroup::kOther;
}

// Only these tags are kept as drawing attributes of a symbol; others are dropped.
constexpr int kDrawingTags[] = {2, 6, 10, 15, 44, 54, 56, 57, 70, 77, 80, 81, 82, 83, 90, 91};
constexpr int kTextNodeTags[] = {54, 77, 92};

bool isOneOf(int tag, std::span<const int> tags) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool anyNonzero(std::span<const std::uint8_t> value) {
  return std::any_of(value.begin(), value.end(), [](std::uint8_t b) { return b != 0; });
}

// The second number is read from byte 4 on when the value is longer than 4 bytes, else it is 0; a
// 4-byte value gives (x, 0).
std::pair<std::int32_t, std::int32_t> twoInts(std::span<const std::uint8_t> value) {
  std::int32_t second = value.size() > 4 ? attributeInt32(value.subspan(4)) : 0;
  return {attributeInt32(value), second};
}

}  // namespace

bool PageSymbolReader::readPage(std::string_view pageName, bool* missing, std::string* err) {
  *missing = false;
  for (int type : {kSDOverviewInformation, kSDInformation}) {
    std::string why;
    if (read(type, pageName, &why)) return true;
    // Only a nonexisting component moves on to the next type; any other failure ends with that
    // read's error.
    if (status() != kSDNonexisting) {
      if (err) *err = why;
      return false;
    }
  }
  *missing = true;
  // Both types missing: *missing is set and err gets the reader's last error text.
  if (err) *err = errorText();
  return false;
}

bool PageSymbolReader::attribute(int tag, std::span<const std::uint8_t> value) {
  // A later attribute 13 replaces the earlier page text.
  if (tag == 13 && info_) info_->text = attributeText(value);
  return true;
}

bool PageSymbolReader::node(int type, std::int32_t id, int, int, int, void* context) {
  // A null context marks a top-level node, which is attached to root_.
  auto* parent = context ? static_cast<SDLSymbolNode*>(context) : root_;
  if (pageLayoutOf(object_.fileVersion()) == PageLayout::kNone) return skipNode();
  switch (groupOf(type)) {
    case SymbolGroup::kGrouped:
      return readSymbol(type, id, false, parent);
    case SymbolGroup::kGraphical:
    case SymbolGroup::kLine:
      return readSymbol(type, id, true, parent);
    case SymbolGroup::kText:
      return readTextNode(parent);
    case SymbolGroup::kPage:
      return readPageValues(type, parent);
    case SymbolGroup::kOther:
      break;
  }
  // A kOther node's own attributes are skipped, but its children are read with the same parent, so
  // symbols inside it attach to the enclosing symbol.
  return skipAttributeList() && readChildren(parent);
}

bool PageSymbolReader::readSymbol(int kind, std::int32_t id, bool graphical,
                                  SDLSymbolNode* parent) {
  SDLSymbolNode* symbol = parent->addChild(std::make_unique<SDLSymbolNode>(kind, id, graphical));
  // Kinds 9, 11 and 53 are reference-only whatever their attributes say; attribute 17 can only set
  // this, never clear it.
  if (kind == 9 || kind == 11 || kind == 53) symbol->setReferenceOnly(true);
  bool ok = readAttributeList([&](int tag, std::span<const std::uint8_t> value) {
    if (tag == 12) {
      symbol->offerText(attributeText(value));
    } else if (tag == 17) {
      if (anyNonzero(value)) symbol->setReferenceOnly(true);
    } else if (isOneOf(tag, kDrawingTags)) {
      symbol->keepDrawingAttribute(tag, value);
    }
  });
  // The new symbol is passed as context so its children nest under it.
  return ok && readChildren(symbol);
}

bool PageSymbolReader::readTextNode(SDLSymbolNode* enclosing) {
  bool ok = readAttributeList([&](int tag, std::span<const std::uint8_t> value) {
    if (tag == 12) {
      enclosing->offerText(attributeText(value));
    } else if (isOneOf(tag, kTextNodeTags)) {
      enclosing->keepDrawingAttribute(tag, value);
    }
  });
  // Children of a text node also attach to the enclosing symbol, not to the text node.
  return ok && readChildren(enclosing);
}

bool PageSymbolReader::readPageValues(int kind, SDLSymbolNode* parent) {
  bool ok = readAttributeList([&](int tag, std::span<const std::uint8_t> value) {
    // Only a page root (kind 31) with info records values; the attributes of kinds 1, 41, 158 and
    // 159 are consumed and dropped.
    if (kind != kSymbolPageRoot || !info_) return;
    if (tag == 7) info_->value7 = twoInts(value);
    if (tag == 5) info_->value5 = twoInts(value);
    if (tag == 40) info_->value40 = attributeInt32(value);
    if (tag == 77) info_->value77 = attributeInt32(value);
  });
  // Page nodes add no node of their own; their children attach to the parent.
  return ok && readChildren(parent);
}

}  // namespace krv
