/*
 * Writes and reads the window-state text line by line. writeWindowStateText emits the main-window
 * line first, then the editor lines that carry an editor tag and hold no newline.
 * readWindowStateText splits on newlines and keeps only lines that readGeometry or isEditorLine
 * accept.
 */
#include "project/WindowState.h"

#include <array>
#include <charconv>

namespace krv {

namespace {

// Each tag ends in a space, so "TreMainWindowX" or "SDLEWindowFoo" does not count as a tag.
constexpr std::string_view kMainTag = "TreMainWindow ";
constexpr std::array<std::string_view, 4> kEditorTags = {"SDLEWindow ", "MipEWindow ",
                                                         "TextEWindow ", "MSCEWindow "};

// Skips spaces only, not tabs. from_chars accepts a leading '-', so negative positions are read.
bool readInt(std::string_view& text, int* value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

std::optional<WindowGeometry> readGeometry(std::string_view text) {
  WindowGeometry g;
  if (!readInt(text, &g.x) || !readInt(text, &g.y) || !readInt(text, &g.width) ||
      !readInt(text, &g.height))
    return std::nullopt;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\r')) text.remove_prefix(1);
  if (!text.empty()) return std::nullopt;
  return g;
}

bool isEditorLine(std::string_view line) {
  for (std::string_view tag : kEditorTags)
    if (line.starts_with(tag)) return true;
  return false;
}

}  // namespace

std::string windowStateFileName(std::string_view systemFile) {
  return std::string(systemFile) + ".state";
}

std::string writeWindowStateText(const WindowState& state) {
  std::string out;
  if (const auto& g = state.mainWindow) {
    out += kMainTag;
    out += std::to_string(g->x) + ' ' + std::to_string(g->y) + ' ' + std::to_string(g->width) +
           ' ' + std::to_string(g->height) + '\n';
  }
  for (const std::string& line : state.editorLines) {
    // A line with an embedded newline would read back as two lines, so it is dropped, as is any
    // line without an editor tag.
    if (!isEditorLine(line) || line.find('\n') != std::string::npos) continue;
    out += line;
    out += '\n';
  }
  return out;
}

WindowState readWindowStateText(std::string_view text) {
  WindowState state;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with(kMainTag)) {
      // A later valid main line replaces an earlier one; an invalid one keeps what was read
      // before.
      if (auto g = readGeometry(line.substr(kMainTag.size()))) state.mainWindow = g;
    } else if (isEditorLine(line)) {
      state.editorLines.emplace_back(line);
    }
  }
  return state;
}

}  // namespace krv
