/*
 * Describes the options of dynamic menus and their items as row tables, with the name lists of
 * item scopes and actions, for the menus file to read and write. An item writes only the keys its
 * ActionInterpretation uses. menuFileValue and readMenuFileValue are the quoting pair: any text
 * value written through the first reads back unchanged through the second.
 */
#include "options/DynamicMenuOptions.h"

#include <climits>

namespace krv {
namespace {

using I = DynamicMenuItem;
// Short names keep the rows of kItemRows on few lines.
constexpr OptionKind kT = OptionKind::kText;
constexpr OptionKind kN = OptionKind::kInt;
constexpr OptionKind kE = OptionKind::kEnum;

// The names written for, and read into, the Scope option.
constexpr EnumName kScopeList[] = {
    {static_cast<int>(MenuScope::kAlways), "ALWAYS"},
    {static_cast<int>(MenuScope::kOneSelectedObject), "ONE_SELECTED_OBJECT"},
    {static_cast<int>(MenuScope::kMatchingKeys), "MATCHING_KEYS"},
    {static_cast<int>(MenuScope::kMatchingKeysOneSelectedObject),
     "MATCHING_KEYS_ONE_SELECTED_OBJECT"},
    {static_cast<int>(MenuScope::kSelectedObjectNotInEditor), "SELECTED_OBJECT_NOT_IN_EDITOR"},
    {static_cast<int>(MenuScope::kValidSelectedObject), "VALID_SELECTED_OBJECT"},
    {static_cast<int>(MenuScope::kSelectedGroupNotInEditor), "SELECTED_GROUP_NOT_IN_EDITOR"},
    {static_cast<int>(MenuScope::kDiagramReadonlyAndCMIntegration),
     "DIAGRAM_READONLY_AND_CMINTEGRATION"},
    {static_cast<int>(MenuScope::kDiagramLoaded), "DIAGRAM_LOADED"},
    {static_cast<int>(MenuScope::kOneSelectedObjectNotDirty), "ONE_SELECTED_OBJECT_NOT_DIRTY"},
    {static_cast<int>(MenuScope::kSelectedGroup), "SELECTED_GROUP"},
};

constexpr EnumName kActionList[] = {
    {static_cast<int>(MenuAction::kViroDezaduMessage), "VIRODEZADU_MESSAGE"},
    {static_cast<int>(MenuAction::kOsCommand), "OS_COMMAND"},
    {static_cast<int>(MenuAction::kToolCommand), "TOOL_COMMAND"},
};

// The menus file writes its switches "on" and "off"; any spelling of the option values reads.
template <bool I::*field>
OptionRow<I> onOffRow(std::string_view key) {
  return {.key = key,
          .kind = OptionKind::kCustom,
          .field = field,
          .defaultText = "off",
          .format = [](const I& r) { return std::string(r.*field ? "on" : "off"); },
          .parse =
              [](I& r, std::string_view value, KWOutputStream* errors) {
                r.*field = ParseOptionBool(field == &I::Separator ? "Separator" : "BlockCommand",
                                           value, errors);
              }};
}

// ProprietaryKey and AttributeKey accept any int; MessageNumber must not be negative.
const OptionRow<I> kItemRows[] = {
    {.key = "ItemName", .kind = kT, .field = &I::ItemName},
    onOffRow<&I::Separator>("Separator"),
    {.key = "StatusbarText", .kind = kT, .field = &I::StatusbarText},
    {.key = "ProprietaryKey",
     .kind = kN,
     .field = &I::ProprietaryKey,
     .defaultText = "0",
     .minimum = INT_MIN,
     .maximum = INT_MAX},
    {.key = "AttributeKey",
     .kind = kN,
     .field = &I::AttributeKey,
     .defaultText = "0",
     .minimum = INT_MIN,
     .maximum = INT_MAX},
    {.key = "Scope",
     .kind = kE,
     .field = &I::Scope,
     .defaultText = "ALWAYS",
     .names = &I::kScopeNames,
     .strict = true},
    {.key = "ConfirmText", .kind = kT, .field = &I::ConfirmText},
    {.key = "ActionInterpretation",
     .kind = kE,
     .field = &I::ActionInterpretation,
     .defaultText = "VIRODEZADU_MESSAGE",
     .names = &I::kActionNames,
     .strict = true},
    {.key = "MessageNumber",
     .kind = kN,
     .field = &I::MessageNumber,
     .defaultText = "0",
     .minimum = 0,
     .maximum = INT_MAX},
    {.key = "FormattedMessage", .kind = kT, .field = &I::FormattedMessage},
    onOffRow<&I::BlockCommand>("BlockCommand"),
    {.key = "FormattedCommand", .kind = kT, .field = &I::FormattedCommand},
    {.key = "ToolOperation", .kind = kT, .field = &I::ToolOperation},
};

// A menu's own options are only its Name.
const OptionRow<DynamicMenu> kMenuRows[] = {
    {.key = "Name", .kind = kT, .field = &DynamicMenu::Name},
};

// The keys written for every item, then those of one interpretation each.
bool writtenFor(std::string_view key, MenuAction action) {
  // Example: an OS_COMMAND item writes BlockCommand and FormattedCommand but not ToolOperation,
  // MessageNumber or FormattedMessage; keys not listed here, such as ItemName or Scope, are
  // written for every item.
  if (key == "BlockCommand" || key == "FormattedCommand") return action == MenuAction::kOsCommand;
  if (key == "ToolOperation") return action == MenuAction::kToolCommand;
  if (key == "MessageNumber" || key == "FormattedMessage")
    return action == MenuAction::kViroDezaduMessage;
  return true;
}

}  // namespace

const OptionEnum DynamicMenuItem::kScopeNames{kScopeList, static_cast<int>(MenuScope::kAlways)};
const OptionEnum DynamicMenuItem::kActionNames{kActionList,
                                               static_cast<int>(MenuAction::kViroDezaduMessage)};

std::span<const OptionRow<DynamicMenuItem>> DynamicMenuItem::rows() { return kItemRows; }
std::span<const OptionRow<DynamicMenu>> DynamicMenu::rows() { return kMenuRows; }

// The same text serves both targets, so the flag is ignored; out is cleared first.
void DynamicMenuItem::Write(std::string& out, bool) const {
  out.clear();
  for (const OptionRow<I>& row : rows()) {
    if (!writtenFor(row.key, action())) continue;
    std::string value = option_table::plainValue(*this, row);
    out.append(row.key).append("=");
    // Only text values are quoted when needed; numbers, switches and enumeration names are written
    // as they are.
    out.append(row.kind == kT ? menuFileValue(value) : value).append("\n");
  }
}

std::string menuFileValue(std::string_view text) {
  // A value needs quotes when it starts with a quote, starts or ends with a space or tab, or holds
  // a line break, since the reader trims lines and splits them at newlines.
  bool plain = text.empty() || (text.front() != '"' && text.front() != ' ' &&
                                text.front() != '\t' && text.back() != ' ' && text.back() != '\t' &&
                                text.find_first_of("\n\r\v\f") == std::string_view::npos);
  // Example: "a\nb" becomes "\"a\\nb\"", and " x" becomes "\" x\""; an empty value is written as
  // nothing after '='.
  if (plain) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::string readMenuFileValue(std::string_view value) {
  // Only a value that both starts and ends with a quote is unescaped; anything else, such as a
  // lone '"', is taken literally.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  out.reserve(value.size());
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    char c = value[i];
    // A backslash directly before the closing quote has nothing after it to escape, so it is kept
    // as a backslash.
    if (c == '\\' && i + 2 < value.size()) {
      c = value[++i];
      if (c == 'n') c = '\n';
      if (c == 'r') c = '\r';
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace krv
