// Undo and redo of structure edits. An edit is recorded as the steps it took on the forest, each
// able to take itself back and do itself again; nodes an edit took out of the forest stay alive
// in its steps, so every node keeps its identity (links, selection, rows) across undo and redo.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/KRVSystem.h"

namespace krv {

class CurrentSystem;

// Where a node stands: under parent at index, or among the roots at index when parent is null.
struct NodePlace {
  KRVNode* parent = nullptr;
  size_t index = 0;
};

NodePlace placeOf(const KRVSystem& system, const KRVNode& node);
// Takes node out of the forest (rows, selection and all) and puts one back at place.
std::unique_ptr<KRVNode> takeOut(KRVSystem& system, KRVNode& node);
void putIn(KRVSystem& system, std::unique_ptr<KRVNode> node, NodePlace place);

// One recorded change: both directions, run in the order they were recorded (undo in reverse).
struct EditStep {
  std::function<void()> undo;
  std::function<void()> redo;
};

struct EditRecord {
  std::string name;  // "Remove Controller"
  std::vector<EditStep> steps;
  KRVNode* selectedBefore = nullptr;
  KRVNode* selectedAfter = nullptr;
};

class EditHistory {
 public:
  // Levels kept; the oldest edit is let go of beyond it.
  static constexpr size_t kLevels = 1000;

  // Forgets every edit (open, new). Nodes kept by the edits go with them.
  void clear();
  bool canUndo() const { return !done_.empty(); }
  bool canRedo() const { return !undone_.empty(); }
  const std::string& undoName() const;
  const std::string& redoName() const;
  size_t undoDepth() const { return done_.size(); }

  // Takes a finished edit; the edits undone before it can no longer be redone.
  void push(CurrentSystem& current, EditRecord record);
  bool undo(CurrentSystem& current);
  bool redo(CurrentSystem& current);

 private:
  void noteOutsideChanges(const CurrentSystem& current);
  void settleModified(CurrentSystem& current);

  std::deque<EditRecord> done_;
  std::vector<EditRecord> undone_;
  // The depth of done_ at which the system equals its file; -1 when no depth does.
  long cleanDepth_ = 0;
};

// Records the steps of one edit while it makes them. An edit that is not committed takes its
// steps back when the transaction ends, so a refusal half way leaves the forest as it was.
class EditTransaction {
 public:
  EditTransaction(CurrentSystem& current, std::string name);
  ~EditTransaction();
  EditTransaction(const EditTransaction&) = delete;
  EditTransaction& operator=(const EditTransaction&) = delete;

  KRVSystem& system();
  // Puts a new node in at place.
  KRVNode* insert(std::unique_ptr<KRVNode> node, NodePlace place);
  // Takes node (and its subtree) out of the forest; the links of other documents that point into
  // the subtree are taken out with it.
  void remove(KRVNode& node);
  // Moves node so that it stands at place afterwards.
  void move(KRVNode& node, NodePlace place);
  // Sets the stored file path (connectFile's form); the file error goes with the old path.
  void setFile(OFileNode& node, std::string fileName);
  void setExpanded(KRVNode& node, bool expanded);
  // Any other change, given as its two directions; do is run now.
  void change(std::function<void()> undo, std::function<void()> redo);
  // A change that was made already, by the caller, in a way that could fail.
  void record(std::function<void()> undo, std::function<void()> redo);
  void select(KRVNode* node);

  bool empty() const { return record_.steps.empty(); }
  // Hands the edit to the history and marks the system modified.
  void commit();

 private:
  void takeLinksInto(KRVNode& top);

  CurrentSystem& current_;
  EditRecord record_;
  bool committed_ = false;
};

}  // namespace krv
