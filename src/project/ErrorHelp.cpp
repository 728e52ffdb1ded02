/*
 * Finds the error or warning number in a build log report and shows its explanation from the error
 * text file. reportNumberOf takes the first line that starts with a heading such as "ERROR 300".
 * errorExplanation collects the lines under the matching heading of the file up to the next
 * heading. errorTextsPath picks the installed file, else the source tree's. showErrorHelp ties
 * these together and tells the user of each failure.
 */
#include "project/ErrorHelp.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/AtomicFile.h"
#include "project/HelpCommands.h"

#ifndef KRV_INSTALL_DATADIR
#define KRV_INSTALL_DATADIR "share"
#endif
#ifndef KRV_SOURCE_DATA
// An empty value leaves out the source tree's file in errorTextsPath.
#define KRV_SOURCE_DATA ""
#endif

namespace krv {
namespace {

constexpr std::string_view kKinds[] = {"ERROR", "WARNING"};
// This caps the error texts at 1 MiB (1048576 bytes) when they are read.
constexpr std::uint64_t kMaxTextsBytes = 1 << 20;

// "ERROR 300" or "WARNING 5" at the start of line, followed by the end of the line or a blank.
std::optional<ReportNumber> numberLine(std::string_view line) {
  for (std::string_view kind : kKinds) {
    // The kind, one space and at least one more character are needed: "ERROR 3" passes, while
    // "ERROR" and "ERROR " do not.
    if (!line.starts_with(kind) || line.size() < kind.size() + 2 || line[kind.size()] != ' ')
      continue;
    std::string_view rest = line.substr(kind.size() + 1);
    int number = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (ec != std::errc() || end == rest.data() || number < 0) return std::nullopt;
    // The number must end the line or be followed by a blank or tab, so "ERROR 300x" is no
    // heading.
    if (end != rest.data() + rest.size() && *end != ' ' && *end != '\t') return std::nullopt;
    return ReportNumber{std::string(kind), number};
  }
  return std::nullopt;
}

template <class F>
void forEachLine(std::string_view text, F&& f) {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Lines ending in CRLF lose the carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!f(line)) return;
    // A last line without a newline is consumed whole, which ends the loop.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
}

std::string programDirectory() {
  std::error_code ec;
  // The path comes from the Linux /proc entry; on failure the installed candidate is skipped.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

}  // namespace

std::optional<ReportNumber> reportNumberOf(std::string_view report) {
  std::optional<ReportNumber> found;
  forEachLine(report, [&](std::string_view line) {
    found = numberLine(line);
    // Returning false stops the scan at the first numbered line.
    return !found;
  });
  return found;
}

std::optional<std::string> errorExplanation(std::string_view fileText, const ReportNumber& which) {
  std::optional<std::string> text;
  bool inEntry = false;
  forEachLine(fileText, [&](std::string_view line) {
    // Lines starting with '#' are skipped everywhere, even inside an entry.
    if (line.starts_with('#')) return true;
    std::optional<ReportNumber> heading = numberLine(line);
    if (heading) {
      if (inEntry) return false;  // the entry asked for ends at the next one
      inEntry = heading->kind == which.kind && heading->number == which.number;
      if (inEntry) text.emplace();
      return true;
    }
    if (inEntry) text->append(line).append("\n");
    return true;
  });
  if (!text) return text;
  // Blank lines between entries belong to none of them.
  while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
  size_t first = text->find_first_not_of('\n');
  text->erase(0, first == std::string::npos ? text->size() : first);
  return *text + "\n";
}

std::string errorTextsPath() {
  std::string dir = programDirectory();
  std::vector<std::string> candidates;
  if (!dir.empty()) candidates.push_back(dir + "/../" KRV_INSTALL_DATADIR "/trellisor/errors.txt");
  if (*KRV_SOURCE_DATA) candidates.push_back(std::string(KRV_SOURCE_DATA) + "/errors.txt");
  for (const std::string& c : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(c, ec))
      return std::filesystem::weakly_canonical(c, ec).string();
  }
  return {};
}

void showErrorHelp(UserInterface& ui, std::string_view report) {
  std::optional<ReportNumber> which = reportNumberOf(report);
  if (!which) {
    ui.showInformation("Help On Error", "The current report carries no error number.");
    return;
  }
  std::string path = errorTextsPath(), text, err;
  if (path.empty()) {
    ui.showError("Help On Error", "The error texts are not installed.");
    return;
  }
  if (!readWholeFile(path, &text, &err, kMaxTextsBytes)) {
    ui.showError("Help On Error", "The error texts " + path + " could not be read:\n" + err);
    return;
  }
  std::optional<std::string> explanation = errorExplanation(text, *which);
  if (!explanation) {
    ui.showInformation("Help On Error", "There is no help text for " + which->text() + ".");
    return;
  }
  ui.showText("Help On " + which->text(), which->text() + "\n\n" + *explanation);
}

void showBuildLogHelp(UserInterface& ui, const HelpViewerStarter& viewer) {
  // This only names the build log's section; showUserGuide decides how it is shown.
  showUserGuide(ui, viewer, kBuildLogGuideSection);
}

}  // namespace krv
