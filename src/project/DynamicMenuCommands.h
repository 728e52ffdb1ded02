// The user's menus in the menu bar: each menu of the store becomes a menu of the command
// registry and each item a command, enabled by its Scope, that asks its ConfirmText, expands its
// template from the selection and sends its message, runs its command or performs a command of
// the tool. The registry's menus follow every change of the store at once.
#pragma once

#include <functional>
#include <string>

#include "model/KRVNode.h"
#include "project/CommandRegistry.h"
#include "project/CurrentSystem.h"
#include "project/DynamicMenuStore.h"
#include "project/EditorBuffers.h"
#include "project/MenuTemplate.h"

namespace krv {

// The ids of the items' commands and of the menus begin with this; a TOOL_COMMAND never
// performs one of them (an item could otherwise perform itself for ever).
inline constexpr std::string_view kDynamicMenuPrefix = "dynamicMenu";

// What choosing an item reaches besides the item.
struct MenuActionHost {
  CurrentSystem& current;
  const EditorBuffers* buffers = nullptr;  // which documents editors hold
  // Sends message with body to the other tools through the broker; false with *err.
  std::function<bool(int message, const std::string& body, std::string* err)> send = {};
  // Runs a shell command, waiting for it or not; false with *err when it could not be run.
  std::function<bool(const std::string& command, bool wait, int* status, std::string* err)> run =
      {};
  CommandRegistry* commands = nullptr;
  KWOutputStream* log = nullptr;  // where a command that failed is reported
};

// What the codes of a template stand for with node selected (null: nothing selected).
MenuSelectionValues menuSelectionValues(const CurrentSystem& current, const EditorBuffers* buffers,
                                        const KRVNode* node);

// Whether an item of that scope and keys is enabled with node selected.
bool menuScopeAllows(const DynamicMenuItem& item, const EditorBuffers* buffers,
                     const KRVNode* node);

// Chooses the item on context's node: confirmation, expansion, action. Problems are shown
// through context.ui, titled with the item's name. True when the action was carried out.
bool chooseMenuItem(const DynamicMenuItem& item, MenuActionHost& host,
                    const CommandContext& context);

// A label that a menu shows as it is: "&" doubled, tabs made blanks.
std::string plainMenuLabel(std::string_view text);

// Keeps the registry's menus in step with the store from now on.
void installDynamicMenus(DynamicMenuStore& store, CommandRegistry& registry, MenuActionHost host);

}  // namespace krv
