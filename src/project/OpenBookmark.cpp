#include "project/OpenBookmark.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "app/ShellQuote.h"
#include "app/StringCatalog.h"
#include "comm/CommandRunner.h"
#include "model/NodeKinds.h"
#include "model/SystemPaths.h"

namespace krv {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Only these go to the viewer: any other scheme (or none) could make it run something.
bool isViewerAddress(std::string_view location) {
  return startsWithNoCase(location, "http:") || startsWithNoCase(location, "https:") ||
         startsWithNoCase(location, "file:");
}

// BROWSER's words as /bin/sh would split them: blanks separate, quotes group and are removed,
// a backslash keeps the next character. Nothing is expanded or run.
std::vector<std::string> commandWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      std::size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) end = line.size();
      word.append(line.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size() &&
            std::string_view("\"\\$`").find(line[i + 1]) != std::string_view::npos)
          ++i;
        word.push_back(line[i]);
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      word.push_back(line[++i]);
    } else {
      word.push_back(c);
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// Every "%s" in word replaced by url; true when there was one.
bool substituteAddress(std::string* word, const std::string& url) {
  bool any = false;
  for (std::size_t at = word->find("%s"); at != std::string::npos;
       at = word->find("%s", at + url.size())) {
    word->replace(at, 2, url);
    any = true;
  }
  return any;
}

// The file part of a "#KRVREF(TAG,file...)" reference; empty when it has none.
std::string referenceFile(std::string_view location) {
  std::string file;
  (void)convertReferenceFile(location, [&file](std::string_view part) {
    file = part;
    return std::string(part);
  });
  return file;
}

constexpr std::string_view kErrorTitle = "Trellisor";

}  // namespace

bool startHelpViewer(const std::string& url, std::string* err) {
  // BROWSER is the user's own command line (the first of a colon-separated list, "%s" standing
  // for the address). It is split into words here and run without a shell: the address comes
  // from a file and must reach the viewer as one word, whatever quotes the user put around
  // "%s" and whatever the address holds.
  const char* browser = std::getenv("BROWSER");
  std::string viewer = browser && *browser ? browser : "xdg-open";
  viewer = viewer.substr(0, viewer.find(':'));
  std::vector<std::string> argv = commandWords(viewer);
  bool placed = false;
  for (std::size_t i = 1; i < argv.size(); ++i) placed = substituteAddress(&argv[i], url) || placed;
  if (!placed) argv.push_back(url);
  std::string reason;
  if (spawnDetached(argv, &reason)) return true;
  std::string command;
  for (const std::string& word : argv) command += (command.empty() ? "" : " ") + shellQuote(word);
  *err = formatMessage(4002, "Could not execute command\n%1\n%2", {command, reason});
  return false;
}

bool openBookmark(QuestionDriver& driver, const BookmarkRecord& record,
                  const HelpViewerStarter& viewer) {
  UserInterface& ui = driver.ui();
  if (isViewerAddress(record.location)) {
    std::string err;
    if (!viewer(record.location, &err)) {
      ui.showError(kErrorTitle, err);
      return false;
    }
    ui.showStatus("Help Viewer started");
    return true;
  }
  const std::string notShown = "Could not show KRV reference:\n" + record.location;
  std::string file =
      record.location.starts_with("#KRVREF") ? referenceFile(record.location) : std::string();
  if (file.empty()) {
    ui.showError(kErrorTitle, notShown);
    return false;
  }

  // The bookmark's own system first, when another one is open.
  CurrentSystem& current = driver.current();
  if (!record.systemFile.empty() && record.systemFile != current.systemFileName()) {
    if (!driver.settleUnsaved(QuestionId::kSaveBeforeOpen)) return false;
    if (!driver.openPath(record.systemFile)) return false;
  }

  const std::string wanted = makeAbsolute(expandDollarPath(file), current.system().pathBase());
  KRVNode* found = nullptr;
  current.system().walk([&](KRVNode& node) {
    const OFileNode* f = asFileNode(&node);
    if (found || !f || f->fileName().empty()) return !found;
    const std::string& name = f->fileName();
    if (name == file || makeAbsolute(expandDollarPath(name), current.system().pathBase()) == wanted)
      found = &node;
    return !found;
  });
  if (!found) {
    ui.showError(kErrorTitle, notShown);
    return false;
  }
  current.system().setSelectedNode(found);
  ui.showStatus(found->label());
  ui.menusChanged();
  return true;
}

}  // namespace krv
