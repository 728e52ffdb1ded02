// The structure edits of a system: adding new and existing documents, connecting and
// disconnecting files, removing, and moving among siblings. Each edit decides, asks its
// questions and shows its refusals through one UserInterface, and is recorded in the system's
// edit history so that Undo takes it back. Menus, pop-up menus, quick buttons, batch commands
// and service requests all come here; the dialogs only gather the inputs.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/CurrentSystem.h"
#include "project/UserInterface.h"

namespace krv {

// What checkFile thinks of a file for a document: accepted, a warning the user may overrule,
// or an error.
struct FileCheck {
  enum Level { kAccepted = 0, kWarning = 1, kError = 2 };
  int level = kAccepted;
  std::string reason;
};

// Examines path as the file of a document of type and name.
FileCheck checkFile(const std::string& path, int type, std::string_view name);

// The document type Add Existing gives a file by its suffix: the suffix preferences first, then
// the diagram suffixes; -1 for a suffix neither knows.
int typeForFileName(std::string_view path);

struct AddNewInput {
  int type = 1;
  std::string name;
  std::string copyFrom;  // a file whose copy becomes the new document's file; may be empty
  bool showInEditor = false;
};

struct AddExistingInput {
  std::string path;  // a file, or a directory whose files are added
  bool subDirectories = false;
  // A diagram file added alone brings the files its reference symbols name (beside it, by name
  // and suffix) as its sub documents, and theirs in turn.
  bool expand = false;
  bool showInEditor = false;
};

// Shows a document in its editor: the editor that holds it is asked to show it, or one is
// started on its file. False with *err when that could not be done.
using ShowInEditor = std::function<bool(OFileNode& node, std::string* err)>;

struct DisconnectInput {
  bool keepAsRoot = false;
  bool deleteFile = false;
};

struct RemoveInput {
  bool keepChildren = false;
  bool deleteFile = false;
};

// Split: the page that starts part two (by name) and the files of both parts.
struct SplitInput {
  std::string firstPage;
  std::string partOne;
  std::string partTwo;
};

class DiagramNode;

class StructureEditor {
 public:
  StructureEditor(CurrentSystem& current, UserInterface& ui) : current_(current), ui_(ui) {}

  // How "Show in editor" reaches the editors; without it the option shows nothing.
  void setShowInEditor(ShowInEditor show) { show_ = std::move(show); }

  // New documents go below target as its last children, or become new roots when target is
  // null. The new node is selected.
  bool addNew(KRVNode* target, const AddNewInput& input);
  bool addExisting(KRVNode* target, const AddExistingInput& input);
  // expand brings the files the diagram's reference symbols name, as Add Existing does; show
  // shows the document in its editor once connected.
  bool connect(OFileNode& node, const std::string& path, bool expand = false, bool show = false);
  bool disconnect(OFileNode& node, const DisconnectInput& input);
  bool remove(KRVNode& node, const RemoveInput& input);
  // Moves node one place among its siblings (or the roots).
  bool moveUp(KRVNode& node);
  bool moveDown(KRVNode& node);
  bool undo();
  bool redo();
  // Renames or moves the file of node on disk (into newPath, or into it when it is a
  // directory) and points every reference at the new path: the documents bound to the file,
  // group references and the link file's endpoints. Undo moves the file back.
  bool renameFile(OFileNode& node, const std::string& newPath);
  // An association (a link of direction 0) from owner to target; false when there is one.
  bool associate(OFileNode& owner, KRVNode& target);
  // Stores the subtree of top in the group file at path from the next save on; a file that
  // exists is taken only when the user agrees.
  bool setGroupFile(KRVNode& top, const std::string& path);

  // Splits the SDL diagram of node in two files at a page: the pages before it stay in part one,
  // the rest go to part two. Both parts take node's place in the tree, named with "_Part1" and
  // "_Part2", and the parent diagram's reference symbol names both.
  bool split(DiagramNode& node, const SplitInput& input);
  // Joins partOne ("..._Part1") and its sibling "..._Part2" into one diagram in the file target.
  bool join(DiagramNode& partOne, const std::string& target);

  // The file proposed for part 1 or 2 of node, beside its file.
  std::string proposedPartFile(const DiagramNode& node, int part) const;
  // The file proposed for the join of partOne, beside its file; empty when it is no part one.
  std::string proposedJoinFile(const DiagramNode& partOne) const;
  // The pages of node's file that can start part two (all but the first); empty when unreadable.
  std::vector<std::string> splitPages(const DiagramNode& node) const;
  // The part two that belongs to partOne, or null.
  static DiagramNode* partTwoOf(DiagramNode& partOne);
  static bool canSplit(const KRVNode& node);

  static bool canMove(const CurrentSystem& current, const KRVNode& node, bool up);
  static bool canRemove(const KRVNode& node);
  // Why the file of node cannot be deleted with it ("<No file to delete>" ...); empty when it can.
  static std::string deleteObstacle(const KRVNode& node);

 private:
  bool fail(std::string_view title, std::string text);
  // The place of a new node under target; the roots' end without one.
  NodePlace placeUnder(KRVNode* target) const;
  NodePlace rootPlaceAfter(const KRVNode& node) const;
  std::string absoluteFromSystem(const std::string& path) const;
  bool deleteFileOf(const std::string& path);
  bool confirmDelete(const std::string& path);
  // Writes each file with its new bytes, recording in tx how to bring the old ones back.
  bool writeFiles(EditTransaction& tx, std::string_view title,
                  const std::vector<std::pair<std::string, std::string>>& files);
  bool writableTarget(std::string_view title, const std::string& path);
  bool addOneFile(EditTransaction& tx, NodePlace place, const std::string& path, bool fromDirectory,
                  KRVNode** added = nullptr);
  // Adds below node the files that the reference symbols of its diagram file name.
  void expandSubstructure(EditTransaction& tx, KRVNode& node, const std::string& path,
                          std::set<std::string>* seen);
  // title names the edit in an error box when the document could not be shown.
  void showInEditor(KRVNode* node, std::string_view title);

  CurrentSystem& current_;
  UserInterface& ui_;
  ShowInEditor show_;
};

}  // namespace krv
