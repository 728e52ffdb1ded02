/*
 * Reads and writes the menus file. readDynamicMenus checks the tag line, then passes each later
 * trimmed line to MenuFileReader, which keeps the menu being read (open_) and its current item
 * (item_). Options go to that item, or to the menu before its first [MENUITEM]; a menu joins the
 * list only at its [MENUEND]. writeDynamicMenus builds the same layout back from the records, and
 * the file functions wrap both around whole-file reading and atomic writing. The tool-type table
 * and the directory search find which file to load at start-up.
 */
#include "options/DynamicMenuFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <optional>

#include "app/AtomicFile.h"
#include "app/PathNames.h"
#include "app/StringCatalog.h"

namespace krv {
namespace {

// A first line worth showing: a binary file's would fill the log.
constexpr std::size_t kShownTagBytes = 200;

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
    line.remove_prefix(1);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
    line.remove_suffix(1);
  return line;
}

bool digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "KRV-DYNAMICMENUS-" and a version X.Y of decimal numbers.
bool validTag(std::string_view line) {
  // Example: "KRV-DYNAMICMENUS-4.2" leaves "4" and "2", both digits, so it is accepted; "…-4" has
  // no dot and "…-4.2.1" leaves "2.1", which is not all digits, so both are refused.
  if (!line.starts_with(kMenuFileTag)) return false;
  std::string_view version = line.substr(kMenuFileTag.size());
  size_t dot = version.find('.');
  return dot != std::string_view::npos && digits(version.substr(0, dot)) &&
         digits(version.substr(dot + 1));
}

// A line-at-a-time state machine; any false result ends reading with the reason already in *err.
class MenuFileReader {
 public:
  MenuFileReader(std::vector<DynamicMenu>& menus, KWOutputStream& warnings, std::string* err)
      : menus_(menus), warnings_(warnings), err_(err) {}

  // Blank lines are skipped; a line wrapped in brackets is a section, any other line an option.
  bool line(std::string_view text) {
    if (text.empty()) return true;
    if (text.front() == '[' && text.back() == ']') return section(text);
    option(text);
    return true;
  }

  // A menu still open at the end of the text is an error, since it never reached the list.
  bool finish() {
    if (!open_) return true;
    return fail(menuText(menu_texts::kNoMenuEnd, {open_->Name}));
  }

 private:
  bool section(std::string_view name) {
    if (name == "[MENU]") {
      // Menus do not nest: a second [MENU] before [MENUEND] stops reading.
      if (open_) return fail(menuText(menu_texts::kNoMenuEnd, {open_->Name}));
      open_.emplace();
      item_ = nullptr;
      return true;
    }
    if (name != "[MENUITEM]" && name != "[MENUEND]")
      return fail(menuText(menu_texts::kUnrecognizedSection, {name}));
    if (!open_) return fail(menuText(menu_texts::kOutsideMenu, {name}));
    if (name == "[MENUITEM]") {
      // Adding an item may move the earlier items, but item_ only ever points at the newest one,
      // so it stays valid.
      item_ = &open_->items.emplace_back();
      return true;
    }
    // Names are checked at [MENUEND] against everything already in menus, including menus the
    // caller had before this read.
    if (findMenu(menus_, open_->Name))
      return fail(menuText(menu_texts::kMenuExists, {open_->Name}));
    menus_.push_back(std::move(*open_));
    open_.reset();
    item_ = nullptr;
    return true;
  }

  // A line without '=', or an option outside any menu, is reported as unknown under its whole
  // trimmed text or key, and is dropped.
  void option(std::string_view text) {
    size_t eq = text.find('=');
    std::string_view key = trimmed(text.substr(0, eq));
    if (eq == std::string_view::npos || !open_) {
      reportUnknownOption(&warnings_, key);
      return;
    }
    std::string value = readMenuFileValue(trimmed(text.substr(eq + 1)));
    // ReadOption's result is not needed here: it reports its own problems to warnings_, and
    // reading goes on.
    KRVOptions& record = item_ ? static_cast<KRVOptions&>(*item_) : *open_;
    (void)record.ReadOption(key, value, &warnings_);
  }

  bool fail(std::string text) {
    *err_ = std::move(text);
    return false;
  }

  std::vector<DynamicMenu>& menus_;
  KWOutputStream& warnings_;
  std::string* err_;
  std::optional<DynamicMenu> open_;
  DynamicMenuItem* item_ = nullptr;  // inside open_
};

}  // namespace

std::string menuText(const menu_texts::Text& text, std::initializer_list<std::string_view> args) {
  return formatMessage(text.number, text.text, args);
}

DynamicMenu* findMenu(std::vector<DynamicMenu>& menus, std::string_view name) {
  for (DynamicMenu& m : menus)
    if (m.Name == name) return &m;
  return nullptr;
}

const DynamicMenu* findMenu(const std::vector<DynamicMenu>& menus, std::string_view name) {
  for (const DynamicMenu& m : menus)
    if (m.Name == name) return &m;
  return nullptr;
}

bool readDynamicMenus(std::string_view text, std::vector<DynamicMenu>& menus,
                      KWOutputStream& warnings, std::string* err) {
  // When the text has no newline, the whole text is the tag line and no menus follow.
  size_t nl = text.find('\n');
  std::string_view first = trimmed(text.substr(0, nl));
  if (!validTag(first)) {
    // Example: a 500-byte first line is shown as its first 200 bytes followed by "...".
    std::string shown(first.substr(0, kShownTagBytes));
    if (first.size() > kShownTagBytes) shown += "...";
    *err = menuText(menu_texts::kUnrecognizedFormat, {shown});
    return false;
  }
  MenuFileReader reader(menus, warnings, err);
  // Each pass drops the previous line and its newline; the last line is read even without a
  // trailing newline, because substr with npos takes the rest.
  while (nl != std::string_view::npos) {
    text.remove_prefix(nl + 1);
    nl = text.find('\n');
    if (!reader.line(trimmed(text.substr(0, nl)))) return false;
  }
  return reader.finish();
}

std::string writeDynamicMenus(std::span<const DynamicMenu> menus) {
  std::string out = std::string(kMenuFileTag) + std::string(kMenuFileVersion) + "\n";
  // One buffer is reused for every item, since Write clears it before filling.
  std::string lines;
  for (const DynamicMenu& menu : menus) {
    out += "[MENU]\n";
    out += "Name=" + menuFileValue(menu.Name) + "\n";
    for (const DynamicMenuItem& item : menu.items) {
      item.Write(lines, false);
      out += "[MENUITEM]\n" + lines;
    }
    out += "[MENUEND]\n";
  }
  return out;
}

bool loadDynamicMenuFile(const std::string& path, std::vector<DynamicMenu>& menus,
                         KWOutputStream& warnings, std::string* err) {
  std::string text;
  // Files larger than kMaxMenuFileBytes are refused by readWholeFile before any parsing.
  if (!readWholeFile(path, &text, err, kMaxMenuFileBytes)) return false;
  return readDynamicMenus(text, menus, warnings, err);
}

bool saveDynamicMenuFile(const std::string& path, std::span<const DynamicMenu> menus,
                         std::string* err) {
  return writeFileAtomically(path, writeDynamicMenus(menus), err);
}

// A fixed table from tool type to file name; an unknown type gives an empty view.
std::string_view dynamicMenuFileName(int toolType) {
  struct Entry {
    int toolType;
    std::string_view file;
  };
  static constexpr Entry kFiles[] = {
      {5000, "tre-menus.ini"},    {6000, "sdle-menus.ini"},  {7000, "msce-menus.ini"},
      {35000, "ome-menus.ini"},   {38000, "te-menus.ini"},   {10000, "fview-menus.ini"},
      {11000, "cover-menus.ini"}, {12000, "xref-menus.ini"}, {13000, "typ-menus.ini"},
      {14000, "tree-menus.ini"},  {17000, "pref-menus.ini"}, {18000, "simui-menus.ini"},
  };
  for (const Entry& e : kFiles)
    if (e.toolType == toolType) return e.file;
  return {};
}

std::string findDynamicMenuFile(std::string_view fileName) {
  if (fileName.empty()) return {};
  // Search order is the current directory, then HOME, then quorvanix_extern; a variable that is
  // unset or empty is skipped.
  std::vector<std::string> directories = {currentDirectory()};
  for (const char* var : {"HOME", "quorvanix_extern"})
    if (const char* dir = std::getenv(var); dir && *dir) directories.emplace_back(dir);
  for (const std::string& dir : directories) {
    std::string path = dir + "/" + std::string(fileName);
    struct stat st {};
    // A directory of that name is not the file; anything else found is, readable or not.
    if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return path;
  }
  return {};
}

}  // namespace krv
