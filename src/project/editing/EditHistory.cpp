/*
 * Implements the undo history and the transaction that records one edit's steps. placeOf, takeOut
 * and putIn move a node out of the forest and back by its place. EditTransaction sends each change
 * through change(), which runs the redo direction at once and stores both closures in an
 * EditRecord. commit hands that record to EditHistory::push; a transaction that is never committed
 * runs its undo closures newest first in its destructor. EditHistory keeps the done and undone
 * stacks, and cleanDepth_ records which depth of done_ matches the saved file, so that undo and
 * redo can set the modified flag.
 */
#include "project/editing/EditHistory.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "model/NodeOperations.h"
#include "project/CurrentSystem.h"

namespace krv {

// A child is placed by its parent and its index under that parent; a root is placed by its index
// in roots() with a null parent, which is the form putIn reads back.
NodePlace placeOf(const KRVSystem& system, const KRVNode& node) {
  if (KRVNode* parent = node.parentNode()) return {parent, node.indexInParent()};
  const auto& roots = system.roots();
  // This is a linear search, so the third root gives {nullptr, 2}.
  for (size_t i = 0; i < roots.size(); ++i)
    if (roots[i].get() == &node) return {nullptr, i};
  assert(false && "a node outside the forest has no place");
  return {};
}

std::unique_ptr<KRVNode> takeOut(KRVSystem& system, KRVNode& node) {
  return system.detachNode(node);
}

void putIn(KRVSystem& system, std::unique_ptr<KRVNode> node, NodePlace place) {
  if (!place.parent) {
    (void)system.insertRoot(std::move(node), place.index);
    return;
  }
  // The tree's insert works on a KWTreeNode owner, so ownership of the node is moved across to
  // that type first.
  std::unique_ptr<KWTreeNode> n(node.release());
  KRVNode& parent = *place.parent;
  // The index is clamped to the child count. For example, a recorded index of 5 under a parent
  // that now has 3 children puts the node after child 2.
  size_t index = std::min(place.index, parent.childCount());
  // The tree inserts only as first child or after a sibling, so index i is reached by inserting
  // after child i-1: index 2 goes after child 1.
  bool done = index == 0 ? parent.insert(n, KWTreeNode::kFirstChild)
                         : parent.child(index - 1)->insert(n, KWTreeNode::kAfter);
  assert(done && "a child position always takes a node");
  (void)done;
}

// --- EditHistory ---

void EditHistory::clear() {
  // The edits undone may hold nodes that the kept ones point at, never the other way round.
  undone_.clear();
  while (!done_.empty()) done_.pop_back();
  // With no edits left, depth 0 is taken to match the file again.
  cleanDepth_ = 0;
}

const std::string& EditHistory::undoName() const {
  // A static empty string lets callers hold the returned reference even when there is nothing to
  // undo.
  static const std::string kNone;
  return done_.empty() ? kNone : done_.back().name;
}

const std::string& EditHistory::redoName() const {
  static const std::string kNone;
  return undone_.empty() ? kNone : undone_.back().name;
}

void EditHistory::push(CurrentSystem& current, EditRecord record) {
  noteOutsideChanges(current);
  // The clean state among the undone edits cannot be reached again.
  if (cleanDepth_ > static_cast<long>(done_.size())) cleanDepth_ = -1;
  // Newest first: an undone edit may hold nodes an older undone one points at.
  while (!undone_.empty()) undone_.pop_back();
  done_.push_back(std::move(record));
  // Beyond kLevels the oldest record is dropped and every depth shrinks by one. With cleanDepth_ 3
  // it becomes 2. A clean depth of 0 named the dropped state, which can no longer be reached, so
  // it becomes -1.
  if (done_.size() > kLevels) {
    done_.pop_front();
    cleanDepth_ = cleanDepth_ > 0 ? cleanDepth_ - 1 : -1;
  }
}

bool EditHistory::undo(CurrentSystem& current) {
  if (done_.empty()) return false;
  noteOutsideChanges(current);
  EditRecord record = std::move(done_.back());
  done_.pop_back();
  // Steps are taken back newest first, since later steps may rest on what earlier ones did, for
  // example a node inserted before it was given a file.
  for (auto it = record.steps.rbegin(); it != record.steps.rend(); ++it) it->undo();
  current.system().setSelectedNode(record.selectedBefore);
  undone_.push_back(std::move(record));
  // After an undo from depth 3 to 2 with cleanDepth_ 2, the system reads as unmodified again.
  settleModified(current);
  return true;
}

bool EditHistory::redo(CurrentSystem& current) {
  if (undone_.empty()) return false;
  noteOutsideChanges(current);
  EditRecord record = std::move(undone_.back());
  undone_.pop_back();
  // Redo replays the steps in the order they were recorded and then restores the selection the
  // edit ended with.
  for (EditStep& step : record.steps) step.redo();
  current.system().setSelectedNode(record.selectedAfter);
  done_.push_back(std::move(record));
  settleModified(current);
  return true;
}

// A save makes the present depth clean; a change that did not come through here (the view
// options) leaves the present depth unclean for good.
void EditHistory::noteOutsideChanges(const CurrentSystem& current) {
  long depth = static_cast<long>(done_.size());
  // An unmodified system means the present depth was just saved or opened. A modified system at
  // the depth marked clean was changed by something else, so no depth matches the file any more.
  if (!current.isModified())
    cleanDepth_ = depth;
  else if (cleanDepth_ == depth)
    cleanDepth_ = -1;
}

void EditHistory::settleModified(CurrentSystem& current) {
  // cleanDepth_ -1 never equals a size, so once no depth is clean every undo and redo leaves the
  // system modified.
  current.setModified(cleanDepth_ != static_cast<long>(done_.size()));
}

// --- EditTransaction ---

namespace {

// Holds a node while it is out of the forest.
struct Kept {
  // A shared_ptr to Kept is captured by both closures, so whichever direction ran last holds the
  // node while it is out of the forest.
  std::unique_ptr<KRVNode> node;
};

// This walks up the parent chain. It is true when node is top or lies below it, and false for a
// null node.
bool within(const KRVNode* node, const KRVNode& top) {
  for (; node; node = node->parentNode())
    if (node == &top) return true;
  return false;
}

}  // namespace

EditTransaction::EditTransaction(CurrentSystem& current, std::string name) : current_(current) {
  record_.name = std::move(name);
  // The selection is taken before any step runs, so both rollback and undo return to it.
  record_.selectedBefore = current.system().selectedNode();
}

EditTransaction::~EditTransaction() {
  if (committed_) return;
  // Rolls back an abandoned edit newest first, the same way undo does, so a refusal after some
  // steps leaves the forest, and any files recorded, as before.
  for (auto it = record_.steps.rbegin(); it != record_.steps.rend(); ++it) it->undo();
  current_.system().setSelectedNode(record_.selectedBefore);
}

KRVSystem& EditTransaction::system() { return current_.system(); }

void EditTransaction::change(std::function<void()> undo, std::function<void()> redo) {
  // Redo runs before the step is pushed, so a rollback only ever undoes steps that actually ran.
  redo();
  record_.steps.push_back({std::move(undo), std::move(redo)});
}

void EditTransaction::record(std::function<void()> undo, std::function<void()> redo) {
  // Nothing is run here; the caller has already made the change.
  record_.steps.push_back({std::move(undo), std::move(redo)});
}

KRVNode* EditTransaction::insert(std::unique_ptr<KRVNode> node, NodePlace place) {
  KRVNode* raw = node.get();
  // Until the first redo the node lives in kept. Redo moves it into the forest and undo moves it
  // back into kept, so raw stays valid in both states.
  auto kept = std::make_shared<Kept>(Kept{std::move(node)});
  KRVSystem& sys = system();
  change([&sys, kept, raw] { kept->node = takeOut(sys, *raw); },
         [&sys, kept, place] { putIn(sys, std::move(kept->node), place); });
  return raw;
}

void EditTransaction::remove(KRVNode& node) {
  // The link steps are recorded before the removal. Undo therefore puts the node back first and
  // only then reinserts links that point into it.
  takeLinksInto(node);
  KRVSystem& sys = system();
  // The place is taken before the removal, so undo puts the node back exactly where it stood.
  NodePlace from = placeOf(sys, node);
  auto kept = std::make_shared<Kept>();
  KRVNode* raw = &node;
  change([&sys, kept, from] { putIn(sys, std::move(kept->node), from); },
         [&sys, kept, raw] { kept->node = takeOut(sys, *raw); });
}

void EditTransaction::move(KRVNode& node, NodePlace place) {
  KRVSystem& sys = system();
  // Each direction takes the node out and puts it in, so each place is read against the forest
  // with the node already removed.
  NodePlace from = placeOf(sys, node);
  KRVNode* raw = &node;
  change([&sys, raw, from] { putIn(sys, takeOut(sys, *raw), from); },
         [&sys, raw, place] { putIn(sys, takeOut(sys, *raw), place); });
}

void EditTransaction::setFile(OFileNode& node, std::string fileName) {
  struct FileState {
    std::string name, error;
    bool hasError;
    std::uint64_t timeStamp;
  };
  // The whole file state is captured so undo restores the old path, error text, error flag and
  // time stamp together.
  FileState before{node.fileName(), node.fileError(), node.hasFileError(), node.timeStamp()};
  OFileNode* n = &node;
  // The row was laid out with the file it had; a window showing it must show the new one.
  auto shown = [n] {
    if (n->display()) n->display()->relayoutFrom(*n);
  };
  auto restore = [n, shown](const FileState& s) {
    n->setFileName(s.name);
    n->setFileError(s.error);
    // The error text is restored first; when the old state had no error, the flag is then cleared.
    if (!s.hasError) n->clearFileError();
    n->setTimeStamp(s.timeStamp);
    shown();
  };
  change([restore, before] { restore(before); },
         [n, fileName, shown] {
           // Redo stores the path through connectFile, drops any error that belonged to the old
           // path, and zeroes the time stamp.
           connectFile(*n, fileName);
           n->clearFileError();
           n->setTimeStamp(0);
           shown();
         });
}

void EditTransaction::setExpanded(KRVNode& node, bool expanded) {
  bool before = node.expanded();
  // No step is recorded when the state would not change.
  if (before == expanded) return;
  KRVNode* n = &node;
  change([n, before] { n->setExpanded(before); }, [n, expanded] { n->setExpanded(expanded); });
}

void EditTransaction::select(KRVNode* node) {
  KRVSystem& sys = system();
  KRVNode* before = sys.selectedNode();
  change([&sys, before] { sys.setSelectedNode(before); },
         [&sys, node] { sys.setSelectedNode(node); });
}

// The links of documents outside top that point into its subtree would name a node that is no
// longer in the system; they leave with it and come back with it.
void EditTransaction::takeLinksInto(KRVNode& top) {
  struct Found {
    OFileNode* owner;
    LinkNode* link;
  };
  std::vector<Found> found;
  system().walk([&](KRVNode& n) {
    // Links owned by top itself are not collected here.
    if (&n == &top) return false;
    if (!n.isFileNode()) return true;
    auto& owner = static_cast<OFileNode&>(n);
    if (!owner.hasLinks()) return true;
    for (const auto& link : owner.links())
      if (link->target() && within(link->target(), top)) found.push_back({&owner, link.get()});
    return true;
  });
  // Links are collected first and taken out afterwards, so no owner's links vector changes while
  // the walk is running.
  for (const Found& f : found) {
    auto kept = std::make_shared<std::unique_ptr<LinkNode>>();
    auto index = std::make_shared<size_t>(0);
    OFileNode* owner = f.owner;
    LinkNode* link = f.link;
    change(
        [owner, kept, index] {
          auto& links = owner->links();
          links.insert(links.begin() + static_cast<std::ptrdiff_t>(*index), std::move(*kept));
        },
        [owner, kept, index, link] {
          auto& links = owner->links();
          // The index is looked up when redo runs, because an earlier removal from the same owner
          // shifts it. For links [a,b,c] with b and c found, redo leaves [a,c] and then [a]; undo,
          // newest first, restores [a,c] and then [a,b,c].
          auto it = std::find_if(links.begin(), links.end(),
                                 [link](const auto& l) { return l.get() == link; });
          *index = static_cast<size_t>(it - links.begin());
          *kept = std::move(*it);
          links.erase(it);
        });
  }
}

void EditTransaction::commit() {
  // A second commit is ignored, so the record is pushed once.
  if (committed_) return;
  committed_ = true;
  record_.selectedAfter = system().selectedNode();
  // push runs before setModified(true). Its noteOutsideChanges must still see the state from
  // before this edit; otherwise a clean depth would be thrown away.
  current_.edits().push(current_, std::move(record_));
  current_.setModified(true);
}

}  // namespace krv
