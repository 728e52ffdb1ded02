/*
 * Moves an open diagram's node identifiers into one sector's range and keeps the identifier
 * references consistent. moveIntoIdSector reads each drawn page of the page order into a tree, and
 * renumber assigns identifiers across all pages at once and fills the old-to-new map. The pages
 * are then written back, renumberEndpoints applies the map to the link-endpoint sequence, and the
 * sector is stored as a string property. The IdSectorMove carries the counts and the map between
 * these steps and back to the caller.
 */
#include "diagram/IdSectors.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <set>
#include <vector>

#include "diagram/InformationTree.h"
#include "diagram/PageOrderReader.h"
#include "diagram/Storage.h"

namespace krv {
namespace {

constexpr const char* kEndpointsSequence = "!%&()LinkEndpoints";
constexpr int kEndpointNode = 120;
constexpr int kObjectReferenceTag = 72;

// Visits each parent before its children, so identifiers are handed out in document order within a
// page.
void eachNode(std::vector<InfoNode>& nodes, const std::function<void(InfoNode&)>& visit) {
  for (InfoNode& n : nodes) {
    visit(n);
    eachNode(n.children, visit);
  }
}

struct Page {
  std::string name;
  InformationTree tree;
};

// Renumbers the nodes of the pages in order; the map gets each identifier whose first node moved.
bool renumber(std::vector<Page>& pages, IdSectorRange range, IdSectorMove* move, std::string* err) {
  // kept holds the in-range identifiers already claimed by an earlier node. Any later node with
  // the same value, and every node outside the range, goes to moving.
  std::set<std::int32_t> kept;
  std::vector<InfoNode*> moving;
  for (Page& page : pages)
    eachNode(page.tree.nodes, [&](InfoNode& n) {
      bool inRange = n.id >= range.first && n.id <= range.last;
      if (!inRange || !kept.insert(n.id).second) moving.push_back(&n);
    });
  // New identifiers start just above the largest kept one, or at the sector's start when none is
  // kept. The 64-bit sum in the check below cannot overflow, even in the last sector, which ends
  // at 2^31 - 1.
  std::int64_t next = kept.empty() ? range.first : std::int64_t{*kept.rbegin()} + 1;
  if (next + static_cast<std::int64_t>(moving.size()) - 1 > range.last) {
    *err = "no room in the identifier sector for " + std::to_string(moving.size()) + " more nodes";
    return false;
  }
  for (InfoNode* n : moving) {
    // Only identifiers from outside the sector enter the map, and emplace keeps the first node's
    // entry. Example, sector 3 (3145728 to 4194303) with ids 5, 3145730, 3145730, 7: kept is
    // {3145730} and next is 3145731. So 5 maps to 3145731, the duplicate becomes 3145732 without a
    // map entry, and 7 maps to 3145733.
    if (!kept.count(n->id)) move->ids.emplace(n->id, static_cast<std::int32_t>(next));
    n->id = static_cast<std::int32_t>(next++);
  }
  move->renumbered = static_cast<int>(moving.size());
  return true;
}

// The endpoint references of the diagram, through the map; the sequence is rewritten only when
// one changed. A diagram without endpoints has nothing to rewrite.
bool renumberEndpoints(SDLObject& object, IdSectorMove* move, std::string* err) {
  InformationTree tree;
  std::string readErr;
  // An empty map, or an endpoint sequence that cannot be read, leaves nothing to rewrite and is
  // not treated as an error.
  if (move->ids.empty() ||
      !readInformationTree(object, kSDInformation, kEndpointsSequence, &tree, &readErr))
    return true;
  eachNode(tree.nodes, [&](InfoNode& n) {
    if (n.type != kEndpointNode) return;
    for (InfoAttribute& a : n.attributes) {
      if (a.tag != kObjectReferenceTag) continue;
      std::string reference(a.value.begin(), a.value.end());
      if (!renumberObjectReference(&reference, move->ids)) continue;
      a.value.assign(reference.begin(), reference.end());
      ++move->references;
    }
  });
  if (!move->references) return true;
  return writeInformationTree(object, kSDInformation, kEndpointsSequence, tree, err);
}

bool recordSector(SDLObject& object, int sector, std::string* err) {
  bool exists = false;
  // A create that fails because the property already exists is accepted, and setString then
  // overwrites the old value.
  if (!object.createComponent(kSDString, kIdSectorProperty, &exists, err) && !exists) return false;
  return object.setString(kSDString, kIdSectorProperty, std::to_string(sector), err);
}

}  // namespace

IdSectorRange idSectorRange(int sector) {
  // Example: sector 1 gives 1048576 to 2097151.
  std::int32_t first = sector * kIdSectorSize;
  return {first, first + (kIdSectorSize - 1)};
}

int recordedIdSector(SDLObject& object) {
  std::string text, err;
  if (!object.getString(kSDString, kIdSectorProperty, &text, &err)) return 0;
  int sector = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), sector);
  // from_chars must consume the whole string and skips no blanks, so "12x" or " 12" yields 0.
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return sector >= 1 && sector <= kIdSectorCount ? sector : 0;
}

bool moveIntoIdSector(SDLObject& object, int type, int sector, IdSectorMove* move,
                      std::string* err) {
  std::vector<PageOrderEntry> order;
  if (!readPageOrder(object, type, &order, err)) return false;
  std::vector<Page> pages;
  for (const PageOrderEntry& entry : order) {
    Page page{entry.name, {}};
    std::string readErr;
    // A page listed but never drawn has no sequence and no nodes.
    if (readInformationTree(object, kSDInformation, entry.name, &page.tree, &readErr))
      pages.push_back(std::move(page));
  }
  // All pages are renumbered together so that an identifier is unique across the diagram, not just
  // within one page.
  if (!renumber(pages, idSectorRange(sector), move, err)) return false;
  // Pages are written back only when some node got a new identifier.
  if (move->renumbered) {
    for (const Page& page : pages)
      if (!writeInformationTree(object, kSDInformation, page.name, page.tree, err)) return false;
  }
  if (!renumberEndpoints(object, move, err)) return false;
  // The property is written only when it differs from the sector. changed reports either a
  // renumbering or a new sector record.
  bool recorded = recordedIdSector(object) == sector;
  if (!recorded && !recordSector(object, sector, err)) return false;
  move->changed = move->renumbered || !recorded;
  return true;
}

bool renumberObjectReference(std::string* reference,
                             const std::map<std::int32_t, std::int32_t>& ids) {
  static constexpr std::string_view kPrefix = "symbol ";
  if (!reference->starts_with(kPrefix)) return false;
  const char* begin = reference->data() + kPrefix.size();
  const char* end = reference->data() + reference->size();
  std::int32_t id = 0;
  auto [stop, ec] = std::from_chars(begin, end, id);
  // from_chars accepts a leading minus for signed types, so signs are rejected here; trailing text
  // or an empty number also fails. Example: "symbol 7" with 7 mapped to 3145733 becomes "symbol
  // 3145733".
  if (ec != std::errc() || stop != end || begin == end || *begin == '-' || *begin == '+')
    return false;
  auto it = ids.find(id);
  if (it == ids.end()) return false;
  *reference = std::string(kPrefix) + std::to_string(it->second);
  return true;
}

}  // namespace krv
