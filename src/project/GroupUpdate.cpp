/*
 * Refreshes a system from its group files. updateGroups first checks the guard's refusal for
 * touching files and the modified flag. It then collects every node that has a group, skips any
 * whose subtree has a document held by an editor, and passes the rest to updateGroupFile, counting
 * each outcome. runUpdateCommand is the batch form: it uses no editor buffers and no forcing,
 * saves only when a group was read again, and returns 0 for a refusal, a failed save or an
 * unreadable group file.
 */
#include "project/GroupUpdate.h"

#include <vector>

#include "model/NodeKinds.h"
#include "model/SystemFileReader.h"
#include "project/ResaveCommand.h"

namespace krv {
namespace {

// The first document of top's subtree that an editor holds; null when none.
const OFileNode* loadedInEditor(KRVNode& top, const EditorBuffers* buffers) {
  // The batch command passes null buffers, so there no document counts as held and every group may
  // be updated.
  if (!buffers) return nullptr;
  const OFileNode* loaded = nullptr;
  // The callback returns false as soon as a held document is found, and the !loaded test keeps
  // that first one even if the walk continues.
  top.walk([&](KWTreeNode& t) {
    auto& n = static_cast<KRVNode&>(t);
    if (!loaded && n.isFileNode() && buffers->bufferOf(static_cast<OFileNode&>(n)) != 0)
      loaded = &static_cast<OFileNode&>(n);
    return !loaded;
  });
  return loaded;
}

}  // namespace

GroupUpdateCount updateGroups(CurrentSystem& current, const EditorBuffers* buffers, bool force,
                              KWOutputStream& log, std::string* refusal) {
  GroupUpdateCount count;
  *refusal = current.guard().refusal(Touches::kFiles);
  // The guard is asked first, and only when it allows is a modified system refused, since reading
  // groups again would replace unsaved changes under them.
  if (refusal->empty() && current.isModified()) *refusal = "Cannot update, system modified";
  if (!refusal->empty()) return count;
  // The group nodes are collected first, so the walk of the system ends before updateGroupFile
  // changes the tree.
  std::vector<KRVNode*> tops;
  current.system().walk([&tops](KRVNode& n) {
    if (n.group()) tops.push_back(&n);
    return true;
  });
  for (KRVNode* top : tops) {
    if (const OFileNode* held = loadedInEditor(*top, buffers)) {
      log.print("Cannot update from " + top->group()->path + ": " + held->name() +
                    " is loaded in an editor\n",
                kLogWarning);
      ++count.skipped;
      continue;
    }
    switch (updateGroupFile(current.system(), *top, force, log)) {
      case GroupUpdate::kUpdated:
        ++count.updated;
        break;
      case GroupUpdate::kUnchanged:
        ++count.unchanged;
        break;
      case GroupUpdate::kFailed:
        ++count.failed;
        break;
    }
  }
  // Only a group read again changes the tree, so unchanged, failed or skipped groups leave the
  // undo history and the modified flag alone.
  if (count.updated > 0) {
    current.edits().clear();
    current.setModified(true);
  }
  return count;
}

int runUpdateCommand(const std::string& systemFile, KWOutputStream& log, KWOutputStream& err) {
  CurrentSystem* opened = openSystemForBatch("-update", systemFile, log, err);
  if (!opened) return 0;
  CurrentSystem& current = *opened;
  std::string reason;
  GroupUpdateCount count = updateGroups(current, nullptr, false, log, &reason);
  if (!reason.empty()) {
    err.print("-update: " + reason + "\n", kLogError);
    return 0;
  }
  // Saving only when a group was read again leaves the system file untouched when nothing changed.
  if (count.updated > 0 && !current.saveSystem(&reason)) {
    err.print(reason + "\n", kLogError);
    return 0;
  }
  // The failure report comes after the save, so updated groups are kept even when the status is 0.
  // One failure reads "group file could", three read "group files could".
  if (count.failed > 0) {
    err.print("-update: " + std::to_string(count.failed) + " group file" +
                  (count.failed == 1 ? " could" : "s could") + " not be read\n",
              kLogError);
    return 0;
  }
  return 2;
}

}  // namespace krv
