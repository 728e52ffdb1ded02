/*
 * Collects the reference symbols of a diagram. readReferenceSymbols reads the page order, reads
 * each named page into a fresh symbol tree with PageSymbolReader and hands the tree to
 * extractReferences. extractReferences keeps each symbol whose kind maps to an entity class and
 * parses its text with the SDLParser routine for that kind. Parse failures only set a flag. After
 * all pages, that flag and a uniqueness check over (entity class, name) each add a message. A
 * failure to read the order or a page empties the list and ends the read.
 */
#include "diagram/ReferenceSymbols.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "diagram/DiagramTypeCode.h"
#include "diagram/PageSymbolReader.h"
#include "diagram/SDLParser.h"

namespace krv {
namespace {

struct ReferenceKind {
  int symbolKind;
  int entityClass;
};

// Maps symbol kinds to entity classes; referenceEntityClass gives 0 for a kind absent here, which
// is then no reference.
constexpr ReferenceKind kReferenceKinds[] = {
    {2, 2},   {3, 3},   {4, 3},   {36, 6},  {40, 5},  {45, 4},
    {60, 12}, {61, 13}, {62, 14}, {63, 15}, {67, 19}, {153, 51},
};

// Parses the text of a reference symbol of kind into entry; false on a syntax error.
bool parseReference(int kind, const std::string& text, ReferenceSymbolEntry* entry) {
  SDLName name;
  SDLInstance instances;
  SDLTypeExpression type;
  SDLVirtuality virtuality;
  SDLExported exported;
  SDLParseError err;
  bool ok = false;
  // Kinds in kReferenceKinds but not listed below, such as 3 or 60, have only a name to parse.
  switch (kind) {
    case 2:
      ok = SDLParser::parseBlockReference(text, &name, &instances, &type, &err);
      break;
    case 40:
      ok = SDLParser::parseProcessReference(text, &name, &instances, &type, &err);
      break;
    case 45:
      ok = SDLParser::parseServiceReference(text, &name, &type, &err);
      break;
    case 36:
      ok = SDLParser::parseProcedureReference(text, &virtuality, &exported, &name, &err);
      break;
    case 61:
    case 62:
    case 63:
    case 153:
      ok = SDLParser::parseVirtualName(text, &virtuality, &name, &err);
      break;
    default:
      ok = SDLParser::parseName(text, &name, &err);
      break;
  }
  // entry is untouched before this point, so a half-parsed text never reaches the list.
  if (!ok) return false;
  entry->name = name.value;
  if (kind == 2 || kind == 40 || kind == 45) {
    entry->hasType = type.present;
    if (type.present) entry->typeText = type.text();
  }
  if ((kind == 2 || kind == 40) && instances.present) entry->instancesText = instances.value;
  if ((kind == 36 || (kind >= 61 && kind <= 63)) && virtuality.present)
    entry->virtuality = virtuality.value;
  return true;
}

// Lower-cases byte by byte; the cast to unsigned char keeps bytes above 127 valid input for
// tolower.
std::string foldCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isInteractionPage(int diagramType, int pageKind) {
  return (diagramType == DiagramTypeCode::kBlock || diagramType == DiagramTypeCode::kBlockType) &&
         (pageKind == 1 || pageKind == 10);
}

}  // namespace

int referenceEntityClass(int symbolKind) {
  for (const ReferenceKind& k : kReferenceKinds)
    if (k.symbolKind == symbolKind) return k.entityClass;
  return 0;
}

void extractReferences(const SDLSymbolNode& root, bool interactionPage,
                       std::vector<ReferenceSymbolEntry>* entries, bool* syntaxErrors) {
  root.visitDescendants([&](const SDLSymbolNode& symbol) {
    const int entityClass = referenceEntityClass(symbol.kind());
    // Empty texts are skipped without counting as syntax errors.
    if (entityClass == 0 || symbol.text().empty()) return;
    ReferenceSymbolEntry entry;
    if (!parseReference(symbol.kind(), symbol.text(), &entry)) {
      *syntaxErrors = true;
      return;
    }
    entry.entityClass = entityClass;
    entry.symbolId = symbol.identifier();
    const int kind = symbol.kind();
    // referenceOnly is read only for the same three kinds that carry a type.
    if (kind == 2 || kind == 40 || kind == 45) entry.referenceOnly = symbol.referenceOnly();
    entry.interactionPage = interactionPage;
    entries->push_back(std::move(entry));
  });
}

bool referencesUnique(const std::vector<ReferenceSymbolEntry>& entries, bool caseSensitive) {
  std::set<std::pair<int, std::string>> seen;
  for (const ReferenceSymbolEntry& e : entries) {
    // A failed emplace means the pair was already seen; with caseSensitive false, "Foo" and "FOO"
    // in one class collide.
    if (!seen.emplace(e.entityClass, caseSensitive ? e.name : foldCase(e.name)).second)
      return false;
  }
  return true;
}

bool readReferenceSymbols(SDLObject& object, const std::string& fileName, int diagramType,
                          bool caseSensitive, std::vector<ReferenceSymbolEntry>* entries,
                          ReaderMessages* messages) {
  // Clearing up front means the page-order failure returns an empty list too.
  entries->clear();
  std::vector<PageOrderEntry> pages;
  std::string err;
  if (!readPageOrder(object, diagramType, &pages, &err)) {
    addReaderMessage(messages, kMsgPageOrderFailed, {fileName});
    return false;
  }
  bool syntaxErrors = false;
  // A page the page order names twice (a damaged file) is read once: repeating one large page
  // must not multiply the time and the size of the list.
  std::set<std::string> seen;
  for (const PageOrderEntry& page : pages) {
    if (!seen.insert(page.name).second) continue;
    // Each page gets a fresh root, so symbols of earlier pages are not visited again.
    SDLSymbolNode root(kSymbolPageRoot, 0, false);
    PageSymbolReader reader(object, &root);
    bool missing = false;
    if (!reader.readPage(page.name, &missing, &err)) {
      entries->clear();
      // missing tells a nonexistent page from any other read error, choosing 2393 with the page
      // name over 2392 with the reader's text.
      if (missing) {
        addReaderMessage(messages, kMsgReferencePageMissing, {fileName, page.name});
      } else {
        addReaderMessage(messages, kMsgReferenceReadFailed, {fileName, err});
      }
      return false;
    }
    // isInteractionPage holds only for block and block type diagrams on page kinds 1 and 10.
    extractReferences(root, isInteractionPage(diagramType, page.kind), entries, &syntaxErrors);
  }
  if (syntaxErrors) addReaderMessage(messages, kMsgReferenceSyntax, {fileName});
  // Uniqueness is checked over all pages together; duplicates still return true with the list
  // kept.
  if (!referencesUnique(*entries, caseSensitive))
    addReaderMessage(messages, kMsgReferenceNotUnique, {fileName});
  return true;
}

}  // namespace krv
