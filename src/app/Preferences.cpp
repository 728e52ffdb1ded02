/*
 * Keeps one preference registry behind a static pointer that load creates when absent and reuses
 * afterwards. Load resets every key to its table default. It then applies the program directory's
 * .krvpref at level 1 and the file of the first set variable among KRVPREF, quorvanix and HOME. A
 * file is lines of "key: value", and set only replaces keys the tables declare, recording the
 * level. The typed getters parse the stored text at each call and report failures in err; the
 * fallback helpers drop the message.
 */
#include "app/Preferences.h"

#include <unistd.h>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "app/AtomicFile.h"

namespace krv {
namespace {

std::unique_ptr<Preferences>& registry() {
  static std::unique_ptr<Preferences> r;
  return r;
}

// Casting to unsigned char keeps isspace defined for bytes above 127; trailing carriage returns
// are trimmed too.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// An empty variable counts as unset, so the levels and the PATH search skip it.
std::string envDir(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

// The tool set's program directory: where "krv" is found on PATH, else $quorvanix/bin.
std::string programDirectory() {
  std::string path = envDir("PATH");
  size_t start = 0;
  // The <= admits a trailing empty entry, and empty entries are skipped: "/a::/b" tests /a/krv,
  // then /b/krv.
  while (start <= path.size()) {
    size_t colon = path.find(':', start);
    std::string dir =
        path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && ::access((dir + "/krv").c_str(), X_OK) == 0) return dir;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  std::string q = envDir("quorvanix");
  // Not checked for existence; with quorvanix unset, level 1 has no file.
  return q.empty() ? std::string() : q + "/bin";
}

// A missing file is the usual case. Read with the system calls: a stream costs a locale and a
// buffer at every start, and would wait on a FIFO put where the file is looked for.
bool readFile(const std::string& path, std::string* text) {
  std::string err;
  // The message is dropped, so any read failure, a missing file included, counts as no file.
  return readWholeFile(path, text, &err);
}

}  // namespace

bool parsePreferenceBool(std::string_view text, bool* value) {
  text = trim(text);
  for (std::string_view t : {"on", "yes", "y", "true", "1"})
    if (equalsNoCase(text, t)) return *value = true, true;
  for (std::string_view f : {"off", "no", "n", "false", "0"})
    if (equalsNoCase(text, f)) return *value = false, true;
  return false;
}

Preferences::Preferences() { resetToDefaults(); }

void Preferences::resetToDefaults() {
  values_.clear();
  for (auto rows : {sharedPreferenceRows(), trellisorPreferenceRows(), printPreferenceRows(),
                    otherPreferenceRows()}) {
    for (const PreferenceRow& row : rows)
      values_.insert_or_assign(std::string(row.key),
                               PreferenceValue{&row, 0, std::string(row.defaultValue)});
  }
}

Preferences* Preferences::instance() { return registry().get(); }

void Preferences::reset() { registry().reset(); }

std::string Preferences::levelFile(int level) {
  std::string dir;
  switch (level) {
    case 1:
      dir = programDirectory();
      break;
    case 2:
      dir = envDir("KRVPREF");
      break;
    case 3:
      dir = envDir("quorvanix");
      break;
    case 4:
      dir = envDir("HOME");
      break;
    default:
      break;
  }
  return dir.empty() ? std::string() : dir + "/.krvpref";
}

Preferences& Preferences::load() {
  // Only the categories Trellisor uses follow the user's settings: characters (the windows'
  // text input), messages, dates in printed headers, and sorting. Numbers stay "C", so that
  // option files read and write the same everywhere. Taking all the categories would load a
  // dozen locale files at every start, batch runs included, for nothing.
  for (int category : {LC_CTYPE, LC_MESSAGES, LC_TIME, LC_COLLATE}) std::setlocale(category, "");
  // Created once; later loads clear and refill the same map, so a PreferenceValue pointer from
  // find does not survive a load.
  if (!registry()) registry().reset(new Preferences());
  Preferences& p = *registry();
  p.resetToDefaults();
  std::string text;
  if (std::string f = levelFile(1); !f.empty() && readFile(f, &text)) p.applyText(text, 1);
  // Only the first user-level directory that is named counts, even when its file is missing.
  for (int level = 2; level <= 4; ++level) {
    std::string f = levelFile(level);
    if (f.empty()) continue;
    if (readFile(f, &text)) p.applyText(text, level);
    break;
  }
  return p;
}

void Preferences::applyText(std::string_view text, int level) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // A last line without a newline is still read.
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    // Split at the first colon, so values may hold colons: "Print*PrinterCommand: lpr -P a:b" sets
    // "lpr -P a:b". Set's result is ignored, so unknown keys pass silently.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    set(trim(line.substr(0, colon)), trim(line.substr(colon + 1)), level);
  }
}

bool Preferences::set(std::string_view key, std::string_view value, int level) {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  // No level comparison is made: the last call wins, which is why load applies level 1 before the
  // user level.
  it->second.level = level;
  it->second.text = std::string(value);
  return true;
}

const PreferenceValue* Preferences::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

namespace {
const PreferenceValue* lookupValue(std::string_view key, std::string* err) {
  Preferences* p = Preferences::instance();
  if (!p) {
    *err = "Internal error";
    return nullptr;
  }
  const PreferenceValue* v = p->find(key);
  if (!v) *err = "Unknown preference: " + std::string(key);
  return v;
}
}  // namespace

bool getPreferenceBool(std::string_view key, bool* value, std::string* err) {
  const PreferenceValue* v = lookupValue(key, err);
  if (!v) return false;
  if (parsePreferenceBool(v->text, value)) return true;
  *err = "Invalid value for " + std::string(key) + ": " + v->text;
  return false;
}

bool getPreferenceInt(std::string_view key, int* value, std::string* err) {
  const PreferenceValue* v = lookupValue(key, err);
  if (!v) return false;
  std::string_view t = trim(v->text);
  int n = 0;
  // from_chars takes a leading '-' but not '+' and reports overflow as an error. It stops at the
  // first non-digit, which the end check catches: "12mm" fails.
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || p != t.data() + t.size()) {
    *err = "Invalid value for " + std::string(key) + ": " + v->text;
    return false;
  }
  const PreferenceRow& row = *v->row;
  // kNumber and the other types get no range check, and a kInteger row with both limits 0 has none
  // either. For example, Print*Scale "0" fails, since 0 < 1.
  if (row.type == PrefType::kInteger && (row.minimum != 0 || row.maximum != 0) &&
      (n < row.minimum || n > row.maximum)) {
    *err = "Invalid value for " + std::string(key) + ": " + v->text;
    return false;
  }
  *value = n;
  return true;
}

bool getPreferenceText(std::string_view key, std::string* value, std::string* err) {
  const PreferenceValue* v = lookupValue(key, err);
  if (!v) return false;
  *value = v->text;
  return true;
}

bool preferenceBool(std::string_view key, bool fallback) {
  bool b = fallback;
  std::string err;
  // err is discarded; an unknown key, a missing registry and a bad value all give fallback.
  return getPreferenceBool(key, &b, &err) ? b : fallback;
}

std::string preferenceText(std::string_view key, std::string_view fallback) {
  std::string t;
  std::string err;
  // An empty stored value is returned as "", not as fallback.
  return getPreferenceText(key, &t, &err) ? t : std::string(fallback);
}

}  // namespace krv
