// Helpers of the model tests: a display that records what the tree asks of it, a structural
// dump of a forest; the scratch directory and file helpers come from support/TestFiles.h.
#pragma once

#include <string>
#include <vector>

#include "model/KRVSystem.h"
#include "model/LinkPaths.h"
#include "model/NodeFactory.h"
#include "support/TestFiles.h"

namespace krv::test {

// Records each callback the tree makes as one string in calls, in call order, so a test can
// compare the exact sequence. Row callbacks record the verb and the node's name; clear, begin and
// end record only the verb.
class RecordingDisplay : public KWTreeDisplay {
 public:
  void createRow(KWDisplayTreeNode& n) override { log("create", n); }
  void destroyRow(KWDisplayTreeNode& n) override { log("destroy", n); }
  void showRow(KWDisplayTreeNode& n) override { log("show", n); }
  void hideRow(KWDisplayTreeNode& n) override { log("hide", n); }
  void relayoutFrom(KWDisplayTreeNode& n) override { log("relayout", n); }
  void clearRows() override { calls.push_back("clear"); }
  void beginUpdate() override { calls.push_back("begin"); }
  void endUpdate() override { calls.push_back("end"); }
  std::vector<std::string> calls;

 private:
  void log(const char* what, KWDisplayTreeNode& n) {
    // The name is read through a static_cast, so every node passed to a row callback must be a
    // KRVNode; the cast does no check.
    calls.push_back(std::string(what) + " " + static_cast<KRVNode&>(n).name());
  }
};

// One line per node: depth, kind, code, name, file, flags, state and kind-specific fields.
inline std::string dumpForest(const KRVSystem& system) {
  std::string out;
  system.walk([&out, &system](KRVNode& n) {
    // Indents two spaces per level, so a node at depth 2 starts with four spaces.
    out += std::string(static_cast<size_t>(n.depth()) * 2, ' ');
    out += std::to_string(static_cast<int>(n.kind())) + " " + std::to_string(n.typeCode()) + " [" +
           n.name() + "] v" + std::to_string(n.virtuality()) + " f" + std::to_string(n.flags()) +
           (n.expanded() ? " open" : " closed") + (n.shown() ? "" : " hidden");
    // Only file nodes get the file fields. An AreaNode adds its chapter number, and both link
    // directions, 0 and 1, are listed.
    if (auto* f = dynamic_cast<OFileNode*>(&n)) {
      out += " file=" + f->fileName() + " doc=[" + f->docName() + "] t" +
             std::to_string(f->timeStamp());
      if (auto* p = f->pageNameField()) out += " page=[" + *p + "]";
      if (auto* a = dynamic_cast<AreaNode*>(f)) out += " ch" + std::to_string(a->chapterNumber());
      out += " links0=" + linkList(*f, 0) + " links1=" + linkList(*f, 1);
    }
    if (auto* m = dynamic_cast<ModuleNode*>(&n)) out += " extra=[" + m->extraText + "]";
    if (auto* i = dynamic_cast<InstanceNode*>(&n))
      out += " [" + i->firstText + "][" + i->secondText + "]" + (i->flag ? "1" : "0");
    if (auto* b = dynamic_cast<BookmarkNode*>(&n)) out += " ref=" + b->reference;
    // A node in a group shows the group's name and path joined by '@'.
    if (n.group()) out += " group=" + n.group()->name + "@" + n.group()->path;
    // Marks the single node the system holds as selected; pointer identity, not name, decides it.
    if (&n == system.selectedNode()) out += " SELECTED";
    out += "\n";
    return true;
  });
  return out;
}

}  // namespace krv::test
