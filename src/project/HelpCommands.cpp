#include "project/HelpCommands.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "app/AtomicFile.h"
#include "app/Version.h"

#ifndef KRV_INSTALL_DOCDIR
// This path is relative to the install prefix, which userGuidePath reaches from the program's own
// directory through "..".
#define KRV_INSTALL_DOCDIR "share/doc/trellisor"
#endif
#ifndef KRV_SOURCE_DOCS
// It is empty by default, and the empty value drops the source-tree candidate.
#define KRV_SOURCE_DOCS ""
#endif

namespace krv {
namespace {

constexpr const char* kGuideName = "user-guide.md";
// 1 << 20 bytes is 1 MiB, the most readGuide will read of the guide.
constexpr std::uint64_t kMaxGuideBytes = 1 << 20;

// The keys of the tree area, which are no menu's accelerators.
constexpr const char* kTreeKeys[][2] = {
    {"Up, Down", "Select the row above or below"},
    {"Home, End", "Select the first or the last row"},
    {"Page Up, Page Down", "Select the row a page above or below"},
    {"Right, Left", "Expand or collapse the selected row"},
    {"Enter, double click", "Open the selected document (its pop-up menu's first entry)"},
    {"Shift+F10, Menu", "The pop-up menu of the selected row"},
    {"Tab, Shift+Tab", "Move between the tree, the quick buttons and the menu bar"},
    {"F10", "The menu bar"},
};

std::string programDirectory() {
  std::error_code ec;
  // When the link cannot be read, the result is empty and userGuidePath drops the install
  // candidate.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

std::string readGuide(const std::string& path) {
  std::string text, err;
  // A read failure becomes the text that is shown, so the text window still says what went wrong.
  if (!readWholeFile(path, &text, &err, kMaxGuideBytes))
    return "The user guide " + path + " could not be read: " + err + "\n";
  return text;
}

std::string padded(std::string text, size_t width) {
  // Pads to width and adds two blanks as the gap: "F10" at width 6 becomes "F10" followed by five
  // blanks.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text + "  ";
}

}  // namespace

std::string userGuidePath() {
  std::string dir = programDirectory();
  std::vector<std::string> candidates;
  // The install candidate is tried before the source tree's, so an installed program uses its own
  // guide.
  if (!dir.empty()) candidates.push_back(dir + "/../" KRV_INSTALL_DOCDIR "/" + kGuideName);
  if (*KRV_SOURCE_DOCS) candidates.push_back(std::string(KRV_SOURCE_DOCS) + "/" + kGuideName);
  for (const std::string& c : candidates) {
    std::error_code ec;
    // The first candidate that is a regular file wins, and weakly_canonical resolves the ".."
    // before the path goes into a file address.
    if (std::filesystem::is_regular_file(c, ec))
      return std::filesystem::weakly_canonical(c, ec).string();
  }
  return {};
}

void showUserGuide(UserInterface& ui, const HelpViewerStarter& viewer, std::string_view section) {
  std::string path = userGuidePath();
  if (path.empty()) {
    ui.showError("Trellisor", "The user guide is not installed.");
    return;
  }
  const char* browser = std::getenv("BROWSER");
  // BROWSER unset and BROWSER empty both lead to the text window.
  if (!browser || !*browser) {
    std::string text = readGuide(path);
    if (!section.empty()) {
      std::string part = guideSection(text, section);
      // A section that is not found gives an empty part, and then the whole guide is shown instead
      // of an empty window.
      if (!part.empty()) text = part;
    }
    ui.showText(section.empty() ? "On " + toolDisplayName() : "On " + std::string(section), text);
    return;
  }
  std::string err;
  // The viewer callback gets the address and fills err when it cannot start; the section "Keys"
  // gives the fragment "#keys".
  if (viewer("file://" + path + (section.empty() ? "" : "#" + guideAnchor(section)), &err))
    ui.showStatus("Help Viewer started");
  else
    ui.showError("Trellisor", err);
}

std::string guideAnchor(std::string_view title) {
  // The anchor Markdown viewers give a heading: lower case, blanks as hyphens, no punctuation.
  std::string anchor;
  for (char ch : title) {
    auto c = static_cast<unsigned char>(ch);
    // Any other character is dropped, so "Save & Exit" becomes "save--exit", because each blank
    // turns into its own hyphen.
    if (std::isalnum(c))
      anchor += static_cast<char>(std::tolower(c));
    else if (c == ' ' || c == '-')
      anchor += '-';
  }
  return anchor;
}

std::string guideSection(std::string_view guide, std::string_view title) {
  const std::string heading = "## " + std::string(title);
  size_t at = 0;
  // Compares whole lines for an exact "## title", so a heading line that ends in a blank or "\r"
  // does not match.
  while (at < guide.size()) {
    size_t nl = guide.find('\n', at);
    std::string_view line = guide.substr(at, nl == std::string_view::npos ? guide.npos : nl - at);
    if (line == heading) break;
    at = nl == std::string_view::npos ? guide.size() : nl + 1;
  }
  // at reaches the end only when no line matched.
  if (at >= guide.size()) return {};
  // The search starts at the heading itself, which has no "\n" before it at that position, so it
  // is not found again. "\n### " does not match, so subheadings stay inside the section. The +1
  // keeps the newline of the section's last line.
  size_t end = guide.find("\n## ", at);
  return std::string(guide.substr(at, end == std::string_view::npos ? guide.npos : end + 1 - at));
}

std::string aboutText() {
  return toolDisplayName() + " " + versionText() +
         "\n\nThe project manager of the Quorvanix MIP tool set:\n"
         "it keeps the documents of a system in one tree\n"
         "and starts the other tools on them.\n\n"
         "Licence: free to use, copy and change within the\n"
         "Quorvanix MIP tool set; it comes with no warranty.";
}

std::string startHint() {
  return "No system open: File > Open (Ctrl+O) reads one, Edit > Add New begins one.";
}

std::string keysText(const CommandRegistry& registry) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const Menu& menu : registry.menus()) {
    std::string menuName = parseMenuLabel(menu.label).text;
    for (const MenuItem& item : menu.items) {
      // Items with no registered command are skipped.
      const Command* command = registry.find(item.command);
      if (!command) continue;
      // The label the entry has in general, not the one it shows now ("Save (not needed)").
      std::string text = command->label;
      // The accelerator is added after a tab only when the label has none of its own, so
      // "Open...\tCtrl+O" carries its key once.
      if (!command->accelerator.empty() && text.find('\t') == std::string::npos)
        text += "\t" + command->accelerator;
      // An item's own label replaces the command's, and only labels whose parsed accelerator text
      // is not empty make a line.
      MenuLabel label = parseMenuLabel(item.label.empty() ? text : item.label);
      if (!label.accelText.empty())
        lines.emplace_back(label.accelText, menuName + " > " + label.text);
    }
  }
  for (const auto& [key, what] : kTreeKeys) lines.emplace_back(key, what);
  size_t width = 0;
  // The width of the longest key, so every description starts in the same column.
  for (const auto& line : lines) width = std::max(width, line.first.size());
  std::string text = "Keys of the " + toolDisplayName() + " window\n\n";
  for (const auto& [key, what] : lines) text += padded(key, width) + what + "\n";
  return text;
}

void installHelpCommands(CommandRegistry& registry, const HelpViewerStarter& viewer) {
  CommandRegistry::Batch batch(registry);
  // "helpOnTrellisor" and the quick button's "help" both run this lambda, which holds its own copy
  // of viewer.
  auto guide = [viewer](const CommandContext& c) { showUserGuide(c.ui, viewer); };
  (void)registry.add({"helpOnTrellisor", "On &Trellisor", {}, {}, guide});
  // The quick button Help.
  (void)registry.add({"help", "&Help", {}, {}, guide});
  (void)registry.add({"keys", "&Keys", {}, {}, [&registry](const CommandContext& c) {
                        // The registry is captured by reference, so the list is built when Keys is
                        // chosen and shows the menus as they are then. The registry must outlive
                        // the command.
                        c.ui.showText(toolDisplayName() + " Keys", keysText(registry));
                      }});
  (void)registry.add({"about", "&About Trellisor", {}, {}, [](const CommandContext& c) {
                        c.ui.showInformation("About " + toolDisplayName(), aboutText());
                      }});
  // The empty item is the separator before About.
  registry.setMenu({"&Help", "help", {{"helpOnTrellisor"}, {"keys"}, {}, {"about"}}});
}

}  // namespace krv
