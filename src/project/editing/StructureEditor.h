// The structure edits of a system: adding new and existing documents, connecting and
// disconnecting files, removing, and moving among siblings. Each edit decides, asks its
// questions and shows its refusals through one UserInterface, and is recorded in the system's
// edit history so that Undo takes it back. Menus, pop-up menus, quick buttons, batch commands
// and service requests all come here; the dialogs only gather the inputs.
#pragma once

#include <string>
#include <string_view>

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
};

struct AddExistingInput {
  std::string path;  // a file, or a directory whose files are added
  bool subDirectories = false;
};

struct DisconnectInput {
  bool keepAsRoot = false;
  bool deleteFile = false;
};

struct RemoveInput {
  bool keepChildren = false;
  bool deleteFile = false;
};

class StructureEditor {
 public:
  StructureEditor(CurrentSystem& current, UserInterface& ui) : current_(current), ui_(ui) {}

  // New documents go below target as its last children, or become new roots when target is
  // null. The new node is selected.
  bool addNew(KRVNode* target, const AddNewInput& input);
  bool addExisting(KRVNode* target, const AddExistingInput& input);
  bool connect(OFileNode& node, const std::string& path);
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
  bool addOneFile(EditTransaction& tx, NodePlace place, const std::string& path,
                  bool fromDirectory);

  CurrentSystem& current_;
  UserInterface& ui_;
};

}  // namespace krv
