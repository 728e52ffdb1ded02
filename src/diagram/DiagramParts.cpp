/*
 * Splits a diagram file into parts, joins parts, and rewrites reference symbols in a parent file,
 * all on FileBytes in memory. Reads open an SDLObject over a BorrowedBufferFile. Edits go through
 * editInMemory, which opens the bytes for update, runs a lambda and closes, so changes land in the
 * same buffer. The page order is read as an InformationTree by readOrder, filtered or extended,
 * and written back under the component name it came from. Page components are then copied, deleted
 * or rewritten by name, and each result is renamed through named.
 */
#include "diagram/DiagramParts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "app/StringCatalog.h"
#include "diagram/BlockFile.h"
#include "diagram/InformationTree.h"
#include "diagram/KernelHeading.h"
#include "diagram/PageOrderReader.h"
#include "diagram/PageSymbolReader.h"
#include "diagram/ReferenceSymbols.h"
#include "diagram/SDLObject.h"

namespace krv {
namespace {

// Node type and attribute tags of the information trees handled here: page-order entries, plus the
// name, position and size attributes of symbols.
constexpr int kPageNode = 33;
constexpr int kPageKindTag = 8;
constexpr int kNameTag = 12;
constexpr int kPositionTag = 54;
constexpr int kSizeTag = 10;
constexpr std::string_view kOverview = "!%()SDL_Overview";

// Lowercases byte for byte, so the length never changes and a position found in the lowered copy
// is valid in the original.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const InfoAttribute* findAttribute(const InfoNode& node, int tag) {
  for (const InfoAttribute& a : node.attributes)
    if (a.tag == tag) return &a;
  return nullptr;
}

// A page-order node that stands for a page (the readers pass over one without a kind).
bool isPageEntry(const InfoNode& node) {
  return node.type == kPageNode && findAttribute(node, kPageKindTag);
}

// The bytes of the name attribute as a string; an entry without one gives an empty name.
std::string pageName(const InfoNode& node) {
  const InfoAttribute* a = findAttribute(node, kNameTag);
  return a ? std::string(a->value.begin(), a->value.end()) : std::string();
}

// The page order of an open file and the name of the component it came from.
bool readOrder(SDLObject& object, InformationTree* tree, std::string* component, std::string* err) {
  *component = "!%()PageOrder";
  // *component ends as the name the tree was read from, so the later write goes back to that same
  // component.
  if (readInformationTree(object, kSDInformation, *component, tree, err)) return true;
  // Only a missing new-style component falls back to the older name; any other failure is returned
  // as it is.
  if (object.lastStatus() != kSDNonexisting) return false;
  *component = std::string(olderComponentName(*component));
  return readInformationTree(object, kSDInformation, *component, tree, err);
}

// The component type a page's symbols are kept under; 0 when the file has no such component.
int pageComponentType(SDLObject& object, const std::string& page) {
  // The overview type is tried first, so a page stored under both types reports
  // kSDOverviewInformation. The bytes read are discarded; this only checks that the page exists.
  for (int type : {kSDOverviewInformation, kSDInformation}) {
    std::string why;
    std::vector<std::uint8_t> bytes;
    if (object.readSequenceBytes(type, page, &bytes, &why)) return type;
  }
  return 0;
}

// Sets name and type first, then the kernel heading derived from them; the heading is not written
// if the first step fails.
bool named(SDLObject& object, std::string_view name, int type, std::string* err) {
  return object.setNameAndType(name, type, err) &&
         setKernelHeading(object, kernelHeadingFor(type, name), err);
}

// The edit works on a BorrowedBufferFile over *bytes, so close writes the result into the caller's
// buffer. When the edit fails, close reports into a throwaway string, so the edit's message in
// *err is kept.
template <typename Edit>
bool editInMemory(FileBytes* bytes, const std::string& path, Edit edit, std::string* err) {
  SDLObject object;
  if (!object.openForUpdate(std::make_unique<BorrowedBufferFile>(bytes), path, kSDKeepFileVersion,
                            err))
    return false;
  if (!edit(object)) {
    std::string ignored;
    (void)object.close(&ignored);
    return false;
  }
  return object.close(err);
}

// Largest id across the whole subtree, or 0 for an empty list; used as the starting point for
// fresh ids.
std::int32_t largestId(const std::vector<InfoNode>& nodes) {
  std::int32_t id = 0;
  for (const InfoNode& n : nodes) id = std::max({id, n.id, largestId(n.children)});
  return id;
}

// Numbers nodes in preorder from *next + 1. With *next 40, a node with two children gets 41, 42
// and 43, and *next ends at 43.
void renumber(InfoNode& node, std::int32_t* next) {
  node.id = ++*next;
  for (InfoNode& c : node.children) renumber(c, next);
}

// The attribute holding a symbol's text: its own, or that of its text node.
InfoAttribute* symbolText(InfoNode& node) {
  for (InfoAttribute& a : node.attributes)
    if (a.tag == kNameTag) return &a;
  // Searched only when the node has no name attribute of its own, and only in children of type 26
  // or 56.
  for (InfoNode& c : node.children)
    if (c.type == 26 || c.type == 56)
      for (InfoAttribute& a : c.attributes)
        if (a.tag == kNameTag) return &a;
  return nullptr;
}

// Letters, digits, '_' and '.' count as part of a name, so a search for "B" does not match inside
// "A.B".
bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Replaces the first whole-word occurrence of from in text (case aside) by to.
bool replaceName(std::vector<std::uint8_t>* text, std::string_view from, std::string_view to) {
  std::string s(text->begin(), text->end());
  std::string low = lower(s), want = lower(from);
  // Searches the lowered copy but replaces in the original. For from "Blk" in "Blk_2 blk", the hit
  // at 0 is followed by '_' and skipped, and the hit at 6 becomes to. Only the first whole-word
  // hit is replaced; the result is false when none qualifies.
  for (size_t at = low.find(want); at != std::string::npos; at = low.find(want, at + 1)) {
    bool before = at > 0 && isNameChar(s[at - 1]);
    bool after = at + want.size() < s.size() && isNameChar(s[at + want.size()]);
    if (before || after) continue;
    s.replace(at, want.size(), to);
    text->assign(s.begin(), s.end());
    return true;
  }
  return false;
}

// Reads the first four bytes of each position attribute as a little-endian unsigned x and shifts
// it by dx with unsigned wraparound. Shorter values are left alone.
void movePoint(InfoNode& node, std::int32_t dx) {
  for (InfoAttribute& a : node.attributes) {
    if (a.tag != kPositionTag || a.value.size() < 4) continue;
    std::uint32_t x = 0;
    for (int i = 3; i >= 0; --i) x = (x << 8) | a.value[static_cast<size_t>(i)];
    x += static_cast<std::uint32_t>(dx);
    for (size_t i = 0; i < 4; ++i) a.value[i] = static_cast<std::uint8_t>(x >> (8 * i));
  }
}

// Width is the little-endian first four bytes of the size attribute; a symbol without one is taken
// as 300 wide.
std::int32_t widthOf(const InfoNode& node) {
  const InfoAttribute* size = findAttribute(node, kSizeTag);
  if (!size || size->value.size() < 4) return 300;
  std::uint32_t w = 0;
  for (int i = 3; i >= 0; --i) w = (w << 8) | size->value[static_cast<size_t>(i)];
  return static_cast<std::int32_t>(w);
}

// State shared across one page's rewrite: the mode and names, the referenced name per symbol id as
// found by extractReferences, the last id handed out, and a count of changes.
struct SymbolEdit {
  ReferenceRewrite how;
  int entityClass;
  std::string name, partOne, partTwo;
  std::map<std::int32_t, std::string> names;  // symbol identifier -> the name it references
  std::int32_t nextId = 0;
  int changed = 0;
};

// Rewrites the reference symbols among nodes (and below them).
void rewriteSymbols(std::vector<InfoNode>& nodes, SymbolEdit& e) {
  // Uses an index rather than iterators because the vector grows and shrinks while it is walked.
  for (size_t i = 0; i < nodes.size(); ++i) {
    InfoNode& n = nodes[i];
    auto found = e.names.find(n.id);
    // A node is rewritten only if its type's entity class matches and its id was listed. Other
    // nodes are searched deeper instead; the children of a matched node are not.
    bool reference = referenceEntityClass(n.type) == e.entityClass && found != e.names.end();
    if (!reference) {
      rewriteSymbols(n.children, e);
      continue;
    }
    std::string referenced = lower(found->second);
    InfoAttribute* text = symbolText(n);
    if (!text) continue;
    if (e.how == ReferenceRewrite::kSplit && referenced == lower(e.name)) {
      // The copy is taken before the original's text changes, so both start from the referenced
      // name. If the original has no whole-word hit, no copy is inserted.
      InfoNode copy = n;
      if (!replaceName(&text->value, found->second, e.partOne)) continue;
      InfoAttribute* copyText = symbolText(copy);
      (void)replaceName(&copyText->value, found->second, e.partTwo);
      renumber(copy, &e.nextId);
      // The copy moves right by the symbol's width plus 100: a symbol 300 wide, or one without a
      // size, moves by 400.
      movePoint(copy, widthOf(n) + 100);
      nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(copy));
      // Steps over the inserted copy so it is not examined again.
      ++i;
      ++e.changed;
    } else if (e.how == ReferenceRewrite::kJoin && referenced == lower(e.partOne)) {
      if (replaceName(&text->value, found->second, e.name)) ++e.changed;
    } else if (e.how == ReferenceRewrite::kJoin && referenced == lower(e.partTwo)) {
      // After the erase at i, --i (which wraps at 0 for size_t) and the loop's ++i land on the
      // element that moved into slot i.
      nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
      --i;
      ++e.changed;
    }
  }
}

}  // namespace

bool diagramPageNames(const FileBytes& file, const std::string& path,
                      std::vector<std::string>* pages, std::string* err) {
  // Copied because BorrowedBufferFile takes a mutable buffer while file is const.
  FileBytes copy = file;
  SDLObject object;
  std::string name;
  int type = 0, version = 0;
  if (!object.openForReading(std::make_unique<BorrowedBufferFile>(&copy), path, &name, &type,
                             &version, err))
    return false;
  std::vector<PageOrderEntry> order;
  if (!readPageOrder(object, type, &order, err)) return false;
  pages->clear();
  for (const PageOrderEntry& p : order) pages->push_back(p.name);
  return true;
}

bool diagramPart(const FileBytes& file, const std::string& path, size_t first, size_t last,
                 std::string_view name, int type, FileBytes* part, std::string* err) {
  *part = file;
  return editInMemory(
      part, path,
      [&](SDLObject& object) {
        InformationTree order;
        std::string component;
        if (!readOrder(object, &order, &component, err)) return false;
        std::vector<InfoNode> kept;
        std::vector<std::string> dropped;
        // index counts page entries only, so other order nodes are always kept and do not shift
        // the range. With pages A, B, C and the range [1, 3), B and C stay and A is dropped.
        size_t index = 0;
        for (InfoNode& n : order.nodes) {
          if (!isPageEntry(n)) {
            kept.push_back(std::move(n));
            continue;
          }
          if (index >= first && index < last)
            kept.push_back(std::move(n));
          else
            dropped.push_back(pageName(n));
          ++index;
        }
        order.nodes = std::move(kept);
        for (const std::string& page : dropped) {
          bool notFound = false;
          // Each dropped page is deleted under both component types; a type the page does not
          // exist under is not an error.
          for (int t : {kSDOverviewInformation, kSDInformation})
            if (!object.deleteComponent(t, page, &notFound, err) && !notFound) return false;
        }
        // A part that does not start at the first page loses the overview component.
        if (first > 0) {
          bool notFound = false;
          if (!object.deleteComponent(kSDOverviewInformation, kOverview, &notFound, err) &&
              !notFound)
            return false;
        }
        // The filtered order is written back under the name it was read from before the part is
        // renamed.
        return writeInformationTree(object, kSDInformation, component, order, err) &&
               named(object, name, type, err);
      },
      err);
}

bool joinDiagramParts(const FileBytes& partOne, const std::string& partOnePath,
                      const FileBytes& partTwo, const std::string& partTwoPath,
                      std::string_view name, int type, FileBytes* joined, std::string* err) {
  // What part two brings: its page-order entries and its page components.
  struct Page {
    InfoNode entry;
    int type = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Page> pages;
  {
    FileBytes copy = partTwo;
    SDLObject object;
    std::string objectName;
    int objectType = 0, version = 0;
    if (!object.openForReading(std::make_unique<BorrowedBufferFile>(&copy), partTwoPath,
                               &objectName, &objectType, &version, err))
      return false;
    InformationTree order;
    std::string component;
    if (!readOrder(object, &order, &component, err)) return false;
    for (InfoNode& n : order.nodes) {
      if (!isPageEntry(n)) continue;
      Page p;
      std::string page = pageName(n);
      // A page without a component (type 0) still brings its page-order entry.
      p.type = pageComponentType(object, page);
      if (p.type && !object.readSequenceBytes(p.type, page, &p.bytes, err)) return false;
      p.entry = std::move(n);
      pages.push_back(std::move(p));
    }
  }
  *joined = partOne;
  return editInMemory(
      joined, partOnePath,
      [&](SDLObject& object) {
        InformationTree order;
        std::string component;
        if (!readOrder(object, &order, &component, err)) return false;
        std::set<std::string> names;
        std::set<std::int32_t> ids;
        for (const InfoNode& n : order.nodes) {
          ids.insert(n.id);
          if (isPageEntry(n)) names.insert(pageName(n));
        }
        // Fresh ids start above the largest id anywhere in part one's order, nested ids included.
        std::int32_t next = largestId(order.nodes);
        for (Page& p : pages) {
          std::string page = pageName(p.entry);
          if (names.count(page)) {
            *err = substituteArgs("Page %1 is in both parts", {page});
            return false;
          }
          // Only a clash of top-level ids causes renumbering, and then the entry's whole subtree
          // gets new ids. ids is updated, so later pages from part two are checked against this
          // one too.
          if (ids.count(p.entry.id)) renumber(p.entry, &next);
          ids.insert(p.entry.id);
          bool exists = false;
          // The component is created first and then filled with part two's bytes unchanged.
          if (p.type && (!object.createComponent(p.type, page, &exists, err) ||
                         !object.writeSequenceBytes(p.type, page, p.bytes, err)))
            return false;
          order.nodes.push_back(std::move(p.entry));
        }
        return writeInformationTree(object, kSDInformation, component, order, err) &&
               named(object, name, type, err);
      },
      err);
}

bool rewriteReferences(FileBytes* parent, const std::string& path, ReferenceRewrite how,
                       int entityClass, std::string_view name, std::string_view partOneName,
                       std::string_view partTwoName, int* changed, std::string* err) {
  *changed = 0;
  return editInMemory(
      parent, path,
      [&](SDLObject& object) {
        std::vector<PageOrderEntry> order;
        std::string objectName;
        int objectType = 0;
        // ObjectType is read as a string; atoi gives 0 for text that is not a number.
        if (!object.getString(kSDString, "ObjectType", &objectName, err)) return false;
        objectType = std::atoi(objectName.c_str());
        if (!readPageOrder(object, objectType, &order, err)) return false;
        for (const PageOrderEntry& page : order) {
          int type = pageComponentType(object, page.name);
          if (!type) continue;
          SymbolEdit e{how,
                       entityClass,
                       std::string(name),
                       std::string(partOneName),
                       std::string(partTwoName),
                       {},
                       0,
                       0};
          {
            // A fresh symbol tree for each page, parsed only to learn which symbol ids reference
            // which name of entityClass.
            SDLSymbolNode root(kSymbolPageRoot, 0, false);
            PageSymbolReader reader(object, &root);
            bool missing = false, syntaxErrors = false;
            // Any failure to read the page, missing or not, stops the rewrite.
            if (!reader.readPage(page.name, &missing, err)) return false;
            std::vector<ReferenceSymbolEntry> entries;
            extractReferences(root, false, &entries, &syntaxErrors);
            for (const ReferenceSymbolEntry& r : entries)
              if (r.entityClass == entityClass) e.names[r.symbolId] = r.name;
          }
          // Pages without references of this class are neither read as trees nor written.
          if (e.names.empty()) continue;
          InformationTree tree;
          if (!readInformationTree(object, type, page.name, &tree, err)) return false;
          // Copies made by a split get ids above every id on this page.
          e.nextId = largestId(tree.nodes);
          rewriteSymbols(tree.nodes, e);
          if (e.changed == 0) continue;
          // A page is written back only when at least one symbol on it changed.
          if (!writeInformationTree(object, type, page.name, tree, err)) return false;
          *changed += e.changed;
        }
        return true;
      },
      err);
}

}  // namespace krv
