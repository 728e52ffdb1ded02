/*
 * Reads a diagram's heading and the texts around it from an open SDLObject. readHeading first
 * tries the stored heading component through SDDataSequence. Only when that component is reported
 * missing does it build a heading from the qualifier, the object's name and type, and its
 * virtuality property. readHeaderTexts collects the header text and then the text symbols of each
 * page, walking the page order and reading each page with PageSymbolReader. readPackageUseClause
 * parses the unit text with SDLParser into package names. Errors go either to *err or to a
 * ReaderMessages list.
 */
#include "diagram/DiagramHeading.h"

#include <charconv>
#include <set>

#include "diagram/ExtendedHeadingReader.h"
#include "diagram/PageOrderReader.h"
#include "diagram/PageSymbolReader.h"
#include "diagram/SDDataSequence.h"
#include "diagram/SDLParser.h"

namespace krv {
namespace {

// One row of the kind table: a diagram type code and the word, with its trailing blank, that comes
// before the name in a composed heading.
struct KindWord {
  int type;
  std::string_view word;
};

constexpr KindWord kKindWords[] = {
    {1, "system "},       {2, "block "},       {3, "substructure "},  {4, "service "},
    {5, "process "},      {6, "procedure "},   {7, "macro "},         {11, "package "},
    {12, "system type "}, {13, "block type "}, {14, "service type "}, {15, "process type "},
    {16, "msc "},         {19, "operator "},
};

// Indexed by the virtuality value; composeHeading reads only indexes 1 to 3, so the empty first
// entry is never used.
constexpr std::string_view kVirtualityWords[] = {"", "virtual ", "redefined ", "finalized "};

// The stored heading: 2106 when the component is missing or has any other shape.
bool readStoredHeading(SDLObject& object, std::string* heading, bool* missing) {
  SDDataSequence seq(object);
  *missing = false;
  // Only open sets *missing. A later mismatch in shape returns false with *missing still false,
  // and readHeading treats that as an error rather than as a file without a heading.
  if (!seq.open(kSDInformation, "!%()HeadingText", missing)) return false;
  int type = 0, extra1 = 0, extra2 = 0, tag = 0;
  std::int32_t id = 0;
  bool atEnd = true;
  std::vector<std::uint8_t> value;
  // Each step runs only if the one before succeeded. The top-level attribute list is skipped, a
  // first node of type 56 must follow, and its first attribute must carry tag 12.
  bool ok = seq.beginRead() && seq.expectAttributeListStart() && seq.skipAttributeList() &&
            seq.atEndOfNodes(&atEnd) && !atEnd &&
            seq.readNodeHeader(&type, &id, &extra1, &extra2) && type == 56 &&
            seq.expectAttributeListStart() && seq.atEndOfAttributes(&atEnd) && !atEnd &&
            seq.readAttribute(&tag, &value) && tag == 12;
  (void)seq.close();
  // The close above runs on every path and its result is ignored, so a read that succeeded still
  // yields the heading.
  if (ok) *heading = attributeText(value);
  return ok;
}

// Succeeds only when the whole text is a decimal int: "12" gives 12, while "12x", "" or an
// out-of-range value fail.
bool parseDecimal(std::string_view text, int* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool composeHeading(SDLObject& object, std::string* heading, bool* hasHeading, std::string* err) {
  std::vector<std::uint8_t> qualifier;
  std::string qualifierErr;
  // If the qualifier read reports kSDNonexisting, the function returns success with no heading.
  // Any other failure passes on the read's own message.
  if (!object.readSequenceBytes(kSDInformation, "!%&()Qualifier", &qualifier, &qualifierErr)) {
    if (object.lastStatus() == kSDNonexisting) return true;
    if (err) *err = qualifierErr;
    return false;
  }
  std::string name, typeText, virtualityText;
  if (!object.getString(kSDString, "ObjectName", &name, err) ||
      !object.getString(kSDString, "ObjectType", &typeText, err))
    return false;
  int type = 0, virtuality = 0;
  // The type text must parse in full: an empty name or type, or a type such as "5a", ends as
  // kSDIllegalValue.
  if (name.empty() || typeText.empty() || !parseDecimal(typeText, &type))
    return object.fail(kSDIllegalValue, err);
  std::string ignored;
  // A virtuality property that is missing or cannot be read leaves virtuality 0. A value that is
  // not a number is reset to 0. In both cases no virtuality word is added.
  if (object.getString(kSDString, "!%()Virtuality", &virtualityText, &ignored) &&
      !parseDecimal(virtualityText, &virtuality))
    virtuality = 0;
  *heading = (virtuality >= 1 && virtuality <= 3) ? std::string(kVirtualityWords[virtuality]) : "";
  // Example: virtuality "2", type 5 and name P give "redefined " + the qualifier bytes as stored +
  // "process " + "P".
  heading->append(qualifier.begin(), qualifier.end());
  *heading += headingKindWord(type);
  *heading += name;
  *hasHeading = true;
  return true;
}

}  // namespace

// Linear search of the kind table. A code not in it, such as 20, yields a single blank, so the
// name still stays apart from the qualifier.
std::string_view headingKindWord(int diagramType) {
  for (const KindWord& k : kKindWords)
    if (k.type == diagramType) return k.word;
  return " ";
}

bool readHeading(SDLObject& object, std::string* heading, bool* hasHeading, std::string* err) {
  *hasHeading = false;
  heading->clear();
  bool missing = false;
  // The stored heading wins whenever it reads. A heading is composed only when the stored
  // component was reported missing.
  if (readStoredHeading(object, heading, &missing)) {
    *hasHeading = true;
    return true;
  }
  if (!missing) return object.fail(kSDNonexisting, err);
  return composeHeading(object, heading, hasHeading, err);
}

bool readHeaderTexts(SDLObject& object, int diagramType, std::vector<std::string>* texts,
                     ReaderMessages* messages) {
  texts->clear();
  ExtendedHeading header;
  ExtendedHeadingReader headerReader(object, &header);
  std::string err;
  // A header text that cannot be read is skipped without a message, and the page texts are still
  // collected.
  if (headerReader.readHeaderText(&err)) texts->push_back(header.text);
  std::vector<PageOrderEntry> pages;
  if (!readPageOrder(object, diagramType, &pages, &err)) {
    if (messages) messages->push_back({0, "Failed to read page order attribute"});
    return false;
  }
  // A page named twice in the page order (a damaged file) is read once.
  std::set<std::string> seen;
  for (const PageOrderEntry& page : pages) {
    if (!seen.insert(page.name).second) continue;
    // Each page gets a fresh root, so symbols of one page are never reported again for the next.
    SDLSymbolNode root(kSymbolPageRoot, 0, false);
    PageSymbolReader reader(object, &root);
    bool missing = false;
    // A page listed in the order but without a component contributes nothing. Any other read
    // failure stops the whole collection with the reader's message.
    if (!reader.readPage(page.name, &missing, &err) && !missing) {
      if (messages) messages->push_back({0, err});
      return false;
    }
    root.visitDescendants([&](const SDLSymbolNode& symbol) {
      if (symbol.kind() == 57 && symbol.hasText()) texts->push_back(symbol.text());
    });
  }
  return true;
}

bool readPackageUseClause(SDLObject& object, std::vector<std::string>* packages,
                          ReaderMessages* messages) {
  packages->clear();
  ExtendedHeading unit;
  ExtendedHeadingReader reader(object, &unit);
  std::string err;
  if (!reader.readUnitText(&err)) {
    if (reader.status() == kSDNonexisting) return true;  // no unit text, no packages
    if (messages) messages->push_back({0, err});
    return false;
  }
  std::vector<SDLName> names;
  SDLParseError parseErr;
  // On a parse failure the whole unit text is the message argument, and *packages stays empty.
  if (!SDLParser::parseUseClause(unit.text, &names, &parseErr)) {
    addReaderMessage(messages, kMsgUseClause, {unit.text});
    return false;
  }
  for (const SDLName& n : names) packages->push_back(n.value);
  return true;
}

}  // namespace krv
