/*
 * Parses numbered message texts from a line-based catalogue, keeps them in a map, and fills in
 * placeholders when a message is formatted. loadForLocale takes a directory and a locale name from
 * the environment and reads the file through loadFile into parse on the process-wide catalogue.
 * formatMessage then looks a number up there, falls back to the caller's English text when the
 * number is missing, and substitutes %1 to %9. parse builds a local map and puts it in place only
 * on success, so a bad file leaves the catalogue empty.
 */
#include "app/StringCatalog.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace krv {
namespace {

// Catalogues of major version 1 are the only ones this program reads.
constexpr int kCatalogMajorVersion = 1;

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Builds the multi-line report: file and line, then the id when one was read (a null id leaves
// that line out), then the reason.
std::string parseError(std::string_view file, int line, const int* id, std::string_view what) {
  std::string out = "StringCatalog failed when parsing file:\n  ";
  out += file;
  out += ", line " + std::to_string(line) + "\n";
  if (id) out += "  (id = " + std::to_string(*id) + ")\n";
  out += what;
  return out;
}

// Accepts dot-separated digit groups such as "1.2.10", and only the first group goes into *major,
// so that example gives 1. A leading dot, two dots in a row or a trailing dot fail, because digits
// is false at that point.
bool validVersion(std::string_view v, int* major) {
  if (v.empty()) return false;
  int part = 0;
  bool first = true, digits = false;
  for (char c : v) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
      if (first) part = part * 10 + (c - '0');
      if (part > 1000000) return false;
    } else if (c == '.' && digits) {
      first = false;
      digits = false;
    } else {
      return false;
    }
  }
  *major = part;
  return digits;
}

// Reads a double-quoted text with C-like escapes from s; the rest must be blank.
// Returns 0 on success, 1 when there is no leading quote, 2 for a bad string or garbage.
int parseQuoted(std::string_view s, std::string* out) {
  if (s.empty() || s.front() != '"') return 1;
  size_t i = 1;
  for (; i < s.size() && s[i] != '"'; ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    out->push_back(c);
  }
  // Reaching the end of s means no closing quote was found.
  if (i >= s.size()) return 2;
  // Only white space may follow the closing quote, so "abc" x returns 2.
  return trim(s.substr(i + 1)).empty() ? 0 : 2;
}

}  // namespace

bool StringCatalog::parse(std::string_view text, std::string_view fileName, std::string* err) {
  // Cleared first so that any early return below leaves the catalogue empty; the new map replaces
  // it only at the end.
  texts_.clear();
  std::map<int, std::string> texts;
  int lineNo = 0;
  size_t pos = 0;
  // The loop runs while pos <= size so that a last line without a newline is still read; when no
  // newline is left, pos moves past the end and the loop stops.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    // .idrange lines are accepted and ignored.
    if (line.starts_with(".idrange")) continue;
    if (line.starts_with(".version")) {
      int major = 0;
      // substr(8) drops the eight characters of ".version"; ".version 1.4" gives major 1 and
      // passes, while ".version 2.0" fails the check below.
      if (!validVersion(trim(line.substr(8)), &major)) {
        *err = parseError(fileName, lineNo, nullptr, "Invalid .version argument");
        return false;
      }
      if (major != kCatalogMajorVersion) {
        *err = parseError(fileName, lineNo, nullptr, "Incorrect catalog version.");
        return false;
      }
      continue;
    }
    // The id is the first run of non-blank characters, and from_chars must use up all of it: "12a"
    // fails, while "-5" is read as an int.
    size_t end = 0;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    std::string_view idText = line.substr(0, end);
    int id = 0;
    auto [p, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (ec != std::errc() || p != idText.data() + idText.size()) {
      *err = parseError(fileName, lineNo, nullptr,
                        "Invalid integer identifier: " + std::string(idText));
      return false;
    }
    std::string value;
    int rc = parseQuoted(trim(line.substr(end)), &value);
    if (rc != 0) {
      *err = parseError(fileName, lineNo, &id,
                        rc == 1 ? "Incorrectly formatted string entry\n"
                                : "Invalid string or garbage at end of line\n");
      return false;
    }
    // emplace refuses a key that is already present, so a repeated id is an error and never
    // overwrites the first text.
    if (!texts.emplace(id, std::move(value)).second) {
      *err = parseError(fileName, lineNo, &id,
                        "  Identifier " + std::to_string(id) + " inserted twice in catalog.\n");
      return false;
    }
  }
  texts_ = std::move(texts);
  return true;
}

// Reads the whole file into memory in binary mode and parses it, with the path as the file name in
// error reports.
bool StringCatalog::loadFile(const std::string& path, std::string* err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *err = "Failed to open catalog file for reading: \n" + path;
    return false;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  return parse(buf.str(), path, err);
}

// The returned view points into the map entry and stays valid until the catalogue is parsed again.
std::string_view StringCatalog::lookup(int number, std::string_view defaultText) const {
  auto it = texts_.find(number);
  return it == texts_.end() ? defaultText : std::string_view(it->second);
}

StringCatalog& StringCatalog::global() {
  static StringCatalog catalog;
  return catalog;
}

// A non-empty MIPLOCALE is used as given. Otherwise a few Japanese LANG values map to jp-euc or
// jp-sjis, and any other value, an unset LANG included, gives english.
std::string StringCatalog::localeName() {
  if (const char* m = std::getenv("MIPLOCALE"); m && *m) return m;
  std::string_view lang = std::getenv("LANG") ? std::getenv("LANG") : "";
  if (lang == "japanese" || lang == "ja" || lang == "ja_JP.EUC" || lang == "JA") return "jp-euc";
  if (lang == "ja_JP.PCK") return "jp-sjis";
  return "english";
}

std::string_view StringCatalog::encodingOf(std::string_view locale) {
  if (locale == "jp-sjis") return "shift-jis";
  if (locale == "jp-euc") return "euc-jp";
  return "iso8859.1";
}

// The directory is MIPLOCALEDIR when it is non-empty, else $quorvanix/catalogs; with neither,
// nothing is loaded and false is returned with no report. For example, MIPLOCALEDIR=/opt/cat with
// LANG=ja_JP.PCK gives /opt/cat/jp-sjis.cct.
bool StringCatalog::loadForLocale(std::string* report) {
  std::string locale = localeName();
  std::string dir;
  const char* override = std::getenv("MIPLOCALEDIR");
  if (override && *override) {
    dir = override;
  } else if (const char* q = std::getenv("quorvanix"); q && *q) {
    dir = std::string(q) + "/catalogs";
  } else {
    return false;  // no installation: the built-in English texts serve
  }
  std::string path = dir + "/" + locale + ".cct";
  std::string err;
  if (global().loadFile(path, &err)) return true;
  // The override lines come before the general failure line, so the report names the setting that
  // chose the directory.
  if (override && *override) {
    *report += "  MIPLOCALEDIR setting: '" + dir + "'\n";
    *report += "  Reason: MIPLOCALEDIR override failed\n";
  }
  *report += "Failed to locate catalog file: \n" + path + "\n";
  // loadFile's open-failure text starts with "Failed to open", and that case is already covered by
  // the line above; only parse reports are appended.
  if (!err.starts_with("Failed to open")) *report += err + "\n";
  return false;
}

// Makes one pass and copies characters; %1..%9 pick args[0..8], and a marker without a matching
// argument is dropped. "%2 of %1" with {"a","b"} gives "b of a", and "%3" with two args gives an
// empty string. A % followed by 0, by a non-digit or by nothing is copied as it is.
std::string substituteArgs(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      size_t n = static_cast<size_t>(text[i + 1] - '1');
      if (n < args.size()) out.append(*(args.begin() + n));
      ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string formatMessage(int number, std::string_view defaultText,
                          std::initializer_list<std::string_view> args) {
  return substituteArgs(StringCatalog::global().lookup(number, defaultText), args);
}

}  // namespace krv
