#include "project/MainCommands.h"

#include <cctype>

#include "project/TreeMetrics.h"
#include "project/TreeRows.h"

namespace krv {
namespace {

constexpr MenuEntry kFileMenu[] = {
    {"&New", "new", MainCommand::kNew},
    {"&Open...\tCtrl+O", "open", MainCommand::kOpen},
    {texts::kSaveMenu, "save", MainCommand::kSave},
    {"Save &As...\tCtrl+A", "saveAs", MainCommand::kSaveAs},
    {"Save for &Viewing...", "saveForViewing", MainCommand::kSaveForViewing},
    {"", "separator", MainCommand::kNone},
    {"E&xit\tCtrl+Q", "exit", MainCommand::kExit},
};

constexpr MenuEntry kViewMenu[] = {
    {"&Expand\tCtrl+E", "expand", MainCommand::kExpand},
    {"&Collapse\tCtrl+K", "collapse", MainCommand::kCollapse},
    {"", "separator", MainCommand::kNone},
    {"Show &Pages\tCtrl+P", "showPages", MainCommand::kTogglePages, true},
    {"Show &Type Names\tCtrl+T", "showTypeNames", MainCommand::kToggleTypeNames, true},
    {"T&ree Representation\tCtrl+R", "treeRepresentation", MainCommand::kTreeRepresentation, true},
    {"", "separator", MainCommand::kNone},
    {"Zoom &In\tCtrl+I", "zoomIn", MainCommand::kZoomIn},
    {"Zoom O&ut\tCtrl+U", "zoomOut", MainCommand::kZoomOut},
    {"", "separator", MainCommand::kNone},
    {"View &Options...", "viewOptions", MainCommand::kViewOptions},
};

constexpr MenuTable kMenus[] = {
    {"&File", "file", kFileMenu},
    {"&View", "view", kViewMenu},
};

constexpr MenuEntry kDocumentPopup[] = {
    {"&Edit", "edit", MainCommand::kEdit},
    {"&Remove", "remove", MainCommand::kRemove},
    {"&Connect...", "connect", MainCommand::kConnect},
    {"&Disconnect", "disconnect", MainCommand::kDisconnect},
    {"&Group File...", "groupFile", MainCommand::kGroupFile},
    {"&Associate...", "associate", MainCommand::kAssociate},
    {"&Update Headings", "updateHeadings", MainCommand::kUpdateHeadings},
    {"", "separator", MainCommand::kNone},
    {"E&xpand", "expand", MainCommand::kExpand},
    {"C&ollapse", "collapse", MainCommand::kCollapse},
    {"&Hide", "hide", MainCommand::kHide},
    {"", "separator", MainCommand::kNone},
    {"A&nalyze...", "analyze", MainCommand::kAnalyze},
    {"&Make...", "make", MainCommand::kMake},
    {"&Print...", "print", MainCommand::kPrint},
    {"Co&mpare...", "compare", MainCommand::kCompare},
    {"Mer&ge...", "merge", MainCommand::kMerge},
};

constexpr MenuEntry kOtherPopup[] = {
    {"E&xpand", "expand", MainCommand::kExpand}, {"C&ollapse", "collapse", MainCommand::kCollapse},
    {"&Hide", "hide", MainCommand::kHide},       {"", "separator", MainCommand::kNone},
    {"&Remove", "remove", MainCommand::kRemove}, {"&Print...", "print", MainCommand::kPrint},
};

constexpr QuickButton kQuickButtons[] = {
    {"QBNew", "New", MainCommand::kNew},
    {"QBOpen", "Open", MainCommand::kOpen},
    {"QBSave", "Save", MainCommand::kSave},
    {"QBAddNew", "Add New", MainCommand::kAddNew},
    {"QBAddExisting", "Add Existing", MainCommand::kAddExisting},
    {"QBTogglePages", "Pages", MainCommand::kTogglePages},
    {"QBZoomOut", "Zoom Out", MainCommand::kZoomOut},
    {"QBZoomIn", "Zoom In", MainCommand::kZoomIn},
    {"QBAnalyze", "Analyze", MainCommand::kAnalyze},
    {"QBMake", "Make", MainCommand::kMake},
    {"QBPrint", "Print", MainCommand::kPrint},
    {"QBSearch", "Search", MainCommand::kSearch},
    {"QBLog", "Log", MainCommand::kLog},
    {"QBHelp", "Help", MainCommand::kHelp},
};

}  // namespace

std::span<const MenuTable> mainMenus() { return kMenus; }

std::span<const MenuEntry> popupEntries(const KRVNode& node) {
  if (node.isFileNode()) return kDocumentPopup;
  return kOtherPopup;
}

std::span<const QuickButton> quickButtons() { return kQuickButtons; }

QuickButtonMode quickButtonMode(std::string_view value) {
  if (value == "Hide") return {false, false};
  if (value == "Space & Show") return {true, true};
  return {true, false};
}

MenuLabel parseMenuLabel(std::string_view label) {
  MenuLabel out;
  size_t tab = label.find('\t');
  std::string_view text = label.substr(0, tab);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      if (!out.mnemonic) out.mnemonic = text[i + 1];
      continue;
    }
    out.text.push_back(text[i]);
  }
  if (tab == std::string_view::npos) return out;
  out.accelText = std::string(label.substr(tab + 1));
  std::string_view accel = out.accelText;
  std::string modifiers;
  for (;;) {
    size_t plus = accel.find('+');
    if (plus == std::string_view::npos || plus + 1 == accel.size()) break;
    std::string_view mod = accel.substr(0, plus);
    modifiers += mod == "Ctrl" ? "Ctrl" : mod == "Shift" ? "Shift" : mod == "Alt" ? "Mod1" : "";
    accel = accel.substr(plus + 1);
  }
  std::string key(accel);
  if (key.size() == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  out.accelerator = modifiers + "<Key>" + key;
  return out;
}

bool isBuilt(MainCommand command) {
  return command >= MainCommand::kNew && command <= MainCommand::kViewOptions;
}

bool commandSensitive(MainCommand command, const CommandState& state) {
  if (!isBuilt(command)) return false;
  const KRVNode* node = state.selected;
  switch (command) {
    case MainCommand::kExpand:
      return node && node->childCount() > 0 && !node->expanded();
    case MainCommand::kCollapse:
      return node && node->childCount() > 0 && node->expanded();
    case MainCommand::kZoomIn:
      return state.scale < kMaxScale;
    case MainCommand::kZoomOut:
      return state.scale > kMinScale;
    default:
      return true;
  }
}

std::string entryLabel(const MenuEntry& entry, const CurrentSystem& current) {
  if (entry.command == MainCommand::kSave) return std::string(current.saveMenuLabel());
  return std::string(entry.label);
}

bool toggleState(MainCommand command, const ViewOptions& view) {
  switch (command) {
    case MainCommand::kTogglePages:
      return view.ShowPages;
    case MainCommand::kToggleTypeNames:
      return view.ShowTypeName;
    case MainCommand::kTreeRepresentation:
      return view.TreeRepresentation == ViewOptions::kTree;
    default:
      return false;
  }
}

bool applyToggle(MainCommand command, ViewOptions& view) {
  switch (command) {
    case MainCommand::kTogglePages:
      view.ShowPages = !view.ShowPages;
      return true;
    case MainCommand::kToggleTypeNames:
      view.ShowTypeName = !view.ShowTypeName;
      return true;
    case MainCommand::kTreeRepresentation:
      view.TreeRepresentation =
          view.TreeRepresentation == ViewOptions::kTree ? ViewOptions::kList : ViewOptions::kTree;
      return true;
    default:
      return false;
  }
}

bool changeView(CurrentSystem& current, MainCommand command) {
  ViewOptions& view = current.options().view;
  bool changed = false;
  if (command == MainCommand::kZoomIn || command == MainCommand::kZoomOut) {
    int scale = zoomedScale(view.Scale, command == MainCommand::kZoomIn);
    changed = scale != view.Scale;
    view.Scale = scale;
  } else {
    changed = applyToggle(command, view);
  }
  if (changed) current.setModified(true);
  return changed;
}

std::string mainWindowTitle(const CurrentSystem& current) {
  const std::string& path = current.systemFileName();
  if (path.empty()) return "Trellisor - untitled";
  size_t slash = path.rfind('/');
  return "Trellisor - " + (slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace krv
