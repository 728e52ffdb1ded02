// The Edit menu: its commands and the edit entries of the pop-up menus; the Add New and Add
// Existing quick buttons run its commands. Each command gathers its inputs in a form and hands them
// to StructureEditor.
#pragma once

#include <span>
#include <vector>

#include "project/CommandRegistry.h"
#include "project/CurrentSystem.h"
#include "project/editing/StructureEditor.h"

namespace krv {

// Registers the edit commands (replacing the entries that stood for them until now), fills the
// Edit menu and adds the edit entries to the pop-up menus.
void installEditCommands(CommandRegistry& registry, CurrentSystem& current);

// The forms of the edit dialogs, filled in with what the node offers; the commands read them
// back by these field positions.
Form addNewForm(const CurrentSystem& current);
Form addExistingForm(const CurrentSystem& current);
Form connectForm(const CurrentSystem& current, const OFileNode& node);
Form disconnectForm(const OFileNode& node);
Form removeForm(const KRVNode& node);
Form renameForm(const OFileNode& node);
Form moveFileForm(const CurrentSystem& current, const OFileNode& node);
// The documents node can be associated with, in the order of the form's choice list.
std::vector<KRVNode*> associationTargets(const CurrentSystem& current, const OFileNode& node);
Form associateForm(const OFileNode& node, const std::vector<KRVNode*>& targets);
// Change Bars: reset the bars of the selected diagrams; create bars as SDL changes occur.
Form changeBarsForm(CurrentSystem& current);
// Split: the page that starts part two (a choice of pages), then the files of both parts.
Form splitForm(const StructureEditor& editor, const DiagramNode& node,
               const std::vector<std::string>& pages);
// Join: the file of the joined diagram.
Form joinForm(const StructureEditor& editor, const DiagramNode& partOne);

// The document types offered by Add New, in the order of its choice list.
struct NewDocumentType {
  int type;
  const char* label;
};
std::span<const NewDocumentType> newDocumentTypes();

}  // namespace krv
