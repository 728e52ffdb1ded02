#include "project/BuildLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"

namespace krv {

NavigationLevel navigationLevelForName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "error and warning") return NavigationLevel::kErrorsAndWarnings;
  if (lower == "error, warning and info") return NavigationLevel::kAll;
  return NavigationLevel::kErrors;
}

void BuildLog::appendLog(const LogPiece& piece) {
  if (piece.report) reports_.push_back(Mark{text_.size(), piece.level});
  text_.append(piece.text);
}

void BuildLog::clear() {
  text_.clear();
  reports_.clear();
  current_ = -1;
}

void BuildLog::setText(std::string_view text) {
  clear();
  for (const LogPiece& piece : splitLogText(text)) appendLog(piece);
}

bool BuildLog::passes(const Mark& m) const {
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
  for (long i = current_ + 1; i < static_cast<long>(reports_.size()); ++i) {
    if (!passes(reports_[static_cast<size_t>(i)])) continue;
    current_ = i;
    return true;
  }
  return false;
}

bool BuildLog::navigateUp() {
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
  size_t nl = text_.find('\n', at);
  return text_.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
}

bool BuildLog::open(const std::string& path, UserInterface& ui) {
  std::string text, err;
  if (!readWholeFile(path, &text, &err)) {
    ui.showError("Build Log",
                 formatMessage(0, "Error when loading log in file\n%1:\n%2", {path, err}));
    return false;
  }
  setText(text);
  return true;
}

bool BuildLog::save(const std::string& path, UserInterface& ui) {
  struct stat st;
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

}  // namespace krv
