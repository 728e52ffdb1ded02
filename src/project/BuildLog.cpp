/*
 * Keeps the build log text together with a list of report ranges in it, each an offset, an end and
 * a level. Text arrives piece by piece through appendLog, or as a whole through setText, which
 * splits it with splitLogText. current_ indexes the report list. navigateDown and navigateUp move
 * it, filtered by the navigation level, and find moves it when a match lies inside a report.
 * currentPosition, currentReference and currentReport read it. open and save move the whole text
 * to and from files and show failures through the UserInterface.
 */
#include "project/BuildLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"

namespace krv {

// Matching ignores case, and "error" or any unknown name gives kErrors.
NavigationLevel navigationLevelForName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "error and warning") return NavigationLevel::kErrorsAndWarnings;
  if (lower == "error, warning and info") return NavigationLevel::kAll;
  return NavigationLevel::kErrors;
}

void BuildLog::appendLog(const LogPiece& piece) {
  // The range is [old text size, old size + piece size), recorded before the append, so offsets
  // index text_ directly and stay in increasing order.
  if (piece.report)
    reports_.push_back(Mark{text_.size(), text_.size() + piece.text.size(), piece.level});
  text_.append(piece.text);
}

void BuildLog::clear() {
  text_.clear();
  reports_.clear();
  // current_ goes back to -1, so the next navigateDown starts at the first report.
  current_ = -1;
}

void BuildLog::setText(std::string_view text) {
  clear();
  for (const LogPiece& piece : splitLogText(text)) appendLog(piece);
}

bool BuildLog::passes(const Mark& m) const {
  // kErrors passes error level and above; kErrorsAndWarnings passes warning level and above.
  switch (level_) {
    case NavigationLevel::kErrors:
      return m.level >= kLevelError;
    case NavigationLevel::kErrorsAndWarnings:
      return m.level >= kLevelWarning;
    case NavigationLevel::kAll:
      return true;
  }
  return true;
}

bool BuildLog::navigateDown() {
  // The search starts one past the current report, at 0 when current_ is -1. When nothing passes,
  // current_ stays where it was.
  for (long i = current_ + 1; i < static_cast<long>(reports_.size()); ++i) {
    if (!passes(reports_[static_cast<size_t>(i)])) continue;
    current_ = i;
    return true;
  }
  return false;
}

bool BuildLog::navigateUp() {
  // The start is clamped to the list size. From current_ -1 the start is -2, so navigateUp before
  // any move finds nothing.
  for (long i = std::min(current_, static_cast<long>(reports_.size())) - 1; i >= 0; --i) {
    if (!passes(reports_[static_cast<size_t>(i)])) continue;
    current_ = i;
    return true;
  }
  return false;
}

size_t BuildLog::currentPosition() const {
  if (current_ < 0) return std::string::npos;
  return reports_[static_cast<size_t>(current_)].offset;
}

std::string BuildLog::currentReference() const {
  size_t at = currentPosition();
  if (at == std::string::npos) return {};
  // The reference runs from the report's start to the end of its first line, or to the end of the
  // text when no newline follows.
  size_t nl = text_.find('\n', at);
  return text_.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
}

std::string BuildLog::currentReport() const {
  if (current_ < 0) return {};
  const Mark& m = reports_[static_cast<size_t>(current_)];
  return text_.substr(m.offset, m.end - m.offset);
}

bool BuildLog::open(const std::string& path, UserInterface& ui) {
  std::string text, err;
  // On a read failure the dialog names the file and the reason, and the old text stays.
  if (!readWholeFile(path, &text, &err)) {
    ui.showError("Build Log",
                 formatMessage(0, "Error when loading log in file\n%1:\n%2", {path, err}));
    return false;
  }
  // setText finds the reports in the new text again and resets the current report.
  setText(text);
  return true;
}

bool BuildLog::save(const std::string& path, UserInterface& ui) {
  struct stat st;
  // Any existing file, as stat sees it, needs a yes answer before it is replaced.
  if (::stat(path.c_str(), &st) == 0) {
    Question q{"Overwrite Log",
               formatMessage(0, "Overwrite existing file\n%1?", {path}),
               {"Overwrite", "Cancel"},
               QuestionId::kOverwrite};
    if (answerFor(q, ui.ask(q)) != Answer::kYes) return false;
  }
  std::string err;
  if (!writeFileAtomically(path, text_, &err)) {
    ui.showError("Build Log",
                 formatMessage(0, "Error when saving log from file\n%1:\n%2", {path, err}));
    return false;
  }
  return true;
}

namespace {

bool sameChar(char a, char b, bool matchCase) {
  if (matchCase) return a == b;
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool matchesAt(std::string_view text, size_t at, std::string_view what, bool matchCase) {
  // A match that would run past the end of the text cannot start here.
  if (at + what.size() > text.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (!sameChar(text[at + i], what[i], matchCase)) return false;
  return true;
}

}  // namespace

size_t BuildLog::find(const LogSearch& search, size_t from) {
  const std::string_view what = search.text;
  // An empty search text, or one longer than the whole log, never matches.
  if (what.empty() || what.size() > text_.size()) return std::string::npos;
  // Example: a log of 10 characters and a search text of 3 give last = 7.
  const size_t last = text_.size() - what.size();        // the last place a match can begin
  // Both ends are inclusive. Forward scans stop at last; backward scans start no later than last.
  auto scan = [&](size_t begin, size_t end) -> size_t {  // [begin, end], in search direction
    if (!search.backwards) {
      for (size_t at = begin; at <= end && at <= last; ++at)
        if (matchesAt(text_, at, what, search.matchCase)) return at;
    } else {
      // at starts one above the first place and is decremented before use, so it reaches end
      // inclusively without wrapping below 0.
      for (size_t at = std::min(begin, last) + 1; at-- > end;)
        if (matchesAt(text_, at, what, search.matchCase)) return at;
    }
    return std::string::npos;
  };
  size_t found;
  if (!search.backwards) {
    // A forward search begins one past from, or at 0 when from is npos.
    size_t start = from == std::string::npos ? 0 : from + 1;
    found = start <= last ? scan(start, last) : std::string::npos;
    // Wrapping rescans the whole text from 0, but only when the first scan did not already begin
    // there.
    if (found == std::string::npos && search.wrap && start > 0) found = scan(0, last);
  } else {
    // From npos or 0 there is nothing before the start, so only the wrap can find a match.
    bool atEnd = from == std::string::npos || from == 0;
    found = !atEnd ? scan(from - 1, 0) : std::string::npos;
    if (found == std::string::npos && search.wrap) found = scan(last, 0);
  }
  if (found == std::string::npos) return found;
  // The report the match lies in, if any, becomes the current one.
  for (size_t i = reports_.size(); i-- > 0;) {
    if (reports_[i].offset <= found) {
      if (found < reports_[i].end) current_ = static_cast<long>(i);
      break;
    }
  }
  return found;
}

}  // namespace krv
