/*
 * Lists and clears change marks across a diagram's pages. Both public functions start from
 * pagesOf, which reads the page order and keeps each page stored under an overview-information or
 * information component. Each such page's information tree is then walked recursively.
 * readChangeBars only collects marks. resetChangeBars opens the caller's bytes for update through
 * a BorrowedBufferFile, strips the mark attributes, writes back only the trees it changed and
 * closes the object.
 */
#include "diagram/ChangeBars.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "diagram/BlockFile.h"
#include "diagram/InformationTree.h"
#include "diagram/PageOrderReader.h"
#include "diagram/SDLObject.h"

namespace krv {
namespace {

// A mark counts only when some byte of its value is nonzero: 00 00 00 00 is a mark with no bar
// shown, 01 00 00 00 is a shown bar.
bool marked(const InfoAttribute& a) {
  return a.tag == kChangeMarkTag &&
         std::any_of(a.value.begin(), a.value.end(), [](std::uint8_t b) { return b != 0; });
}

// Depth-first, a node before its children, one entry per node however many marked attributes it
// has.
void collect(const std::vector<InfoNode>& nodes, const std::string& page,
             std::vector<ChangeBar>* bars) {
  for (const InfoNode& n : nodes) {
    if (std::any_of(n.attributes.begin(), n.attributes.end(), marked))
      bars->push_back({page, n.id});
    collect(n.children, page, bars);
  }
}

// Removes the change marks (set or not) below nodes; counts the symbols whose bar was shown.
int clear(std::vector<InfoNode>& nodes, bool* touched) {
  int count = 0;
  for (InfoNode& n : nodes) {
    auto& a = n.attributes;
    // Only shown marks are counted, but every mark attribute is removed, zero-valued ones
    // included, so a page can be touched while count stays 0.
    if (std::any_of(a.begin(), a.end(), marked)) ++count;
    auto end = std::remove_if(a.begin(), a.end(),
                              [](const InfoAttribute& x) { return x.tag == kChangeMarkTag; });
    // Any removal sets touched, so a page holding only unset marks is still written again.
    if (end != a.end()) *touched = true;
    a.erase(end, a.end());
    count += clear(n.children, touched);
  }
  return count;
}

// Each page of the file with the type of the component that holds its symbols.
bool pagesOf(SDLObject& object, std::vector<std::pair<std::string, int>>* pages, std::string* err) {
  std::string typeText;
  // ObjectType is stored as text; atoi turns it into the type number and gives 0 for text that is
  // not numeric.
  if (!object.getString(kSDString, "ObjectType", &typeText, err)) return false;
  std::vector<PageOrderEntry> order;
  if (!readPageOrder(object, std::atoi(typeText.c_str()), &order, err)) return false;
  for (const PageOrderEntry& p : order) {
    // The overview type is tried first and the first type that reads wins; a page in the order but
    // stored under neither type is skipped without error.
    for (int type : {kSDOverviewInformation, kSDInformation}) {
      std::vector<std::uint8_t> bytes;
      std::string why;
      if (object.readSequenceBytes(type, p.name, &bytes, &why)) {
        pages->emplace_back(p.name, type);
        break;
      }
    }
  }
  return true;
}

}  // namespace

bool readChangeBars(SDLObject& object, std::vector<ChangeBar>* bars, std::string* err) {
  // Cleared first; if a later page fails, bars keeps the entries of the pages read before it.
  bars->clear();
  std::vector<std::pair<std::string, int>> pages;
  if (!pagesOf(object, &pages, err)) return false;
  for (const auto& [page, type] : pages) {
    InformationTree tree;
    if (!readInformationTree(object, type, page, &tree, err)) return false;
    collect(tree.nodes, page, bars);
  }
  return true;
}

bool resetChangeBars(FileBytes* file, const std::string& path, int* cleared, std::string* err) {
  *cleared = 0;
  SDLObject object;
  if (!object.openForUpdate(std::make_unique<BorrowedBufferFile>(file), path, kSDKeepFileVersion,
                            err))
    return false;
  std::vector<std::pair<std::string, int>> pages;
  bool ok = pagesOf(object, &pages, err);
  // ok stops the loop at the first failed read or write.
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    const auto& [page, type] = pages[i];
    InformationTree tree;
    ok = readInformationTree(object, type, page, &tree, err);
    if (!ok) break;
    bool touched = false;
    *cleared += clear(tree.nodes, &touched);
    if (touched) ok = writeInformationTree(object, type, page, tree, err);
  }
  // On failure the close error is discarded, so err keeps the message of the step that failed.
  if (!ok) {
    std::string ignored;
    (void)object.close(&ignored);
    return false;
  }
  return object.close(err);
}

}  // namespace krv
