/*
 * Finds, and optionally repairs, duplicate and non-positive object identifiers on every page of a
 * diagram. checkDiagramIds reads the page order, then runs checkPageIds on each page's information
 * tree; eachNode visits in document order, which decides which node of a repeated identifier keeps
 * it. When fixing, the file is copied into a buffer, opened for reading there to learn the diagram
 * type, then opened for update; changed pages are written back into the object, and only when
 * something changed is the buffer written atomically to disk.
 */
#include "diagram/ObjectIdCheck.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "app/AtomicFile.h"
#include "diagram/BlockFile.h"
#include "diagram/PageOrderReader.h"
#include "diagram/SDLObject.h"
#include "diagram/Storage.h"

namespace krv {
namespace {

// Depth-first, parent before its children, then the next sibling: the document order checkPageIds
// relies on.
void eachNode(std::vector<InfoNode>& nodes, const std::function<void(InfoNode&)>& visit) {
  for (InfoNode& n : nodes) {
    visit(n);
    eachNode(n.children, visit);
  }
}

// Reads, checks and (fixing) rewrites every page of an open diagram.
bool checkPages(SDLObject& object, int type, bool fix, std::vector<ObjectIdProblem>* problems,
                bool* changed, std::string* err) {
  std::vector<PageOrderEntry> pages;
  if (!readPageOrder(object, type, &pages, err)) return false;
  for (const PageOrderEntry& page : pages) {
    InformationTree tree;
    std::string readErr;
    // A page listed but never drawn has no sequence; there is nothing in it to check.
    if (!readInformationTree(object, kSDInformation, page.name, &tree, &readErr)) continue;
    std::vector<ObjectIdProblem> found = checkPageIds(page.name, tree, fix);
    if (found.empty()) continue;
    problems->insert(problems->end(), found.begin(), found.end());
    if (fix) {
      // A write failure stops the whole check; problems already found remain in *problems.
      if (!writeInformationTree(object, kSDInformation, page.name, tree, err)) return false;
      *changed = true;
    }
  }
  return true;
}

}  // namespace

std::string describeProblem(const ObjectIdProblem& p) {
  std::string text = "page " + p.page + ": object id " + std::to_string(p.id) +
                     (p.kind == ObjectIdProblem::Kind::kDuplicate ? " is used more than once"
                                                                  : " is out of range");
  if (p.newId) text += " (now " + std::to_string(p.newId) + ")";
  return text;
}

std::vector<ObjectIdProblem> checkPageIds(const std::string& page, InformationTree& tree,
                                          bool fix) {
  // largest starts at 0, so a page whose identifiers are all non-positive gets new identifiers
  // from 1.
  std::set<std::int32_t> seen;
  std::int32_t largest = 0;
  std::vector<InfoNode*> offenders;
  std::vector<ObjectIdProblem> problems;
  eachNode(tree.nodes, [&](InfoNode& n) {
    // Non-positive identifiers are never added to seen, so two nodes with -1 are both out of
    // range, not duplicates.
    if (n.id <= 0) {
      problems.push_back({page, ObjectIdProblem::Kind::kOutOfRange, n.id, 0});
      offenders.push_back(&n);
    } else if (!seen.insert(n.id).second) {
      problems.push_back({page, ObjectIdProblem::Kind::kDuplicate, n.id, 0});
      offenders.push_back(&n);
    }
    largest = std::max(largest, n.id);
  });
  if (!fix) return problems;
  // offenders and problems are filled together, so index i refers to the same node in both.
  // Example: identifiers 3, 3, 0, 7 give largest 7; the second 3 becomes 8 and the 0 becomes 9.
  for (size_t i = 0; i < offenders.size(); ++i) {
    // Past the top there is no identifier left to give; such a page stays as it is.
    if (largest == std::numeric_limits<std::int32_t>::max()) break;
    // Offenders left after the break keep newId 0, so describeProblem reports them without " (now
    // ...)".
    offenders[i]->id = ++largest;
    problems[i].newId = largest;
  }
  return problems;
}

bool checkDiagramIds(const std::string& path, bool fix, std::vector<ObjectIdProblem>* problems,
                     std::string* err) {
  std::string name;
  int type = 0, version = 0;
  // Without fix the file is opened directly for reading; changed is only a required output of
  // checkPages.
  if (!fix) {
    SDLObject object;
    bool changed = false;
    return object.openForReading(path, &name, &type, &version, err) &&
           checkPages(object, type, false, problems, &changed, err);
  }
  std::string before;
  if (!readWholeFile(path, &before, err)) return false;
  std::vector<std::uint8_t> bytes(before.begin(), before.end());
  bool changed = false;
  {
    // This read-only opening is made only to learn the diagram type, which the update opening does
    // not report.
    SDLObject reader;
    if (!reader.openForReading(std::make_unique<BorrowedBufferFile>(&bytes), path, &name, &type,
                               &version, err))
      return false;
  }
  SDLObject object;
  if (!object.openForUpdate(std::make_unique<BorrowedBufferFile>(&bytes), path, kSDKeepFileVersion,
                            err) ||
      !checkPages(object, type, true, problems, &changed, err) || !object.close(err))
    return false;
  // With nothing fixed the file on disk is not touched.
  if (!changed) return true;
  return writeFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), err);
}

}  // namespace krv
