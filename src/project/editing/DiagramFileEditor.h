// The edits that rewrite diagram files rather than the tree: updating the kernel headings and
// resetting change bars. Each file is changed through the atomic writer, so a failure leaves the
// old file whole, and each edit is recorded in the system's edit history with the files' bytes
// before it, so that Undo writes them back.
#pragma once

#include <string>
#include <vector>

#include "project/CurrentSystem.h"
#include "project/UserInterface.h"

namespace krv {

class DiagramNode;

// The SDL diagrams an edit of the selection acts on: the selected node's diagram and the
// diagrams below it, in tree order; every diagram of the system when nothing is selected.
std::vector<DiagramNode*> selectedDiagrams(const CurrentSystem& current, KRVNode* selected);

// Whether two documents of the system are bound to the same file.
bool hasMultipleBindings(const CurrentSystem& current);

class DiagramFileEditor {
 public:
  DiagramFileEditor(CurrentSystem& current, UserInterface& ui) : current_(current), ui_(ui) {}

  // Compares the kernel heading of each diagram's file with the document's type and name and
  // rewrites the ones that differ, as the user agrees diagram by diagram.
  bool updateHeadings(const std::vector<DiagramNode*>& diagrams);
  // Resets the change bars of the diagrams that can be written, after asking with both lists:
  // those that cannot be written (each with its reason) and those that will be reset.
  bool resetChangeBars(const std::vector<DiagramNode*>& diagrams);

 private:
  std::string pathOf(const DiagramNode& node) const;

  CurrentSystem& current_;
  UserInterface& ui_;
};

}  // namespace krv
