#include "ToolConfig.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ShellQuote.h"
#include "comm/ToolTypes.h"

namespace krv {
namespace {
// The trailing carriage return is stripped too, so lines ending in CRLF parse like plain ones.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Leaves *s starting at the separator after the word; on a one-word line *s becomes empty.
std::string_view word(std::string_view* s) {
  *s = trim(*s);
  std::size_t end = s->find_first_of(" \t");
  std::string_view w = s->substr(0, end);
  s->remove_prefix(end == std::string_view::npos ? s->size() : end);
  return w;
}

// Only plain digits, at most nine, so the value cannot overflow a long; a sign, a blank or "12a"
// fails.
bool number(std::string_view w, long* out) {
  if (w.empty() || w.size() > 9) return false;
  long n = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *out = n;
  return true;
}
}  // namespace

bool ToolConfig::parse(std::string_view text, std::string_view fileName, std::string* err) {
  entries_.clear();
  configured_ = true;
  int lineNo = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++lineNo;
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    auto bad = [&](const std::string& why) {
      *err = std::string(fileName) + ":" + std::to_string(lineNo) + ": " + why;
      entries_.clear();
      return false;
    };
    std::string_view typeWord = word(&line);
    long type = 0;
    // A word that is not all digits is looked up by name; either way only positive multiples of
    // 1000 pass, e.g. 19000 but not 19001.
    if (!number(typeWord, &type)) type = toolTypeFromName(typeWord);
    if (type <= 0 || type % 1000 != 0)
      return bad("unknown tool type '" + std::string(typeWord) + "'");
    long max = 0;
    std::string_view maxWord = word(&line);
    if (!number(maxWord, &max)) return bad("the instance limit must be a number");
    std::string_view command = trim(line);
    if (command.empty()) return bad("missing command");
    // A later line for the same type replaces the earlier one.
    entries_[static_cast<int>(type)] = ToolEntry{static_cast<int>(max), std::string(command)};
  }
  return true;
}

bool ToolConfig::load(const std::string& path, std::string* err) {
  std::ifstream in(path);
  if (!in) {
    *err = path + ": cannot open the tool table";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), path, err);
}

// The stand-ins built beside the broker, for the tool types nothing else provides here.
struct StandIn {
  int type;
  const char* arguments;  // the program and its fixed arguments
};
constexpr StandIn kStandIns[] = {
    {6000, "krvedit --serve --type sdl"},
    {7000, "krvedit --serve --type msc"},
    {35000, "krvedit --serve --type om"},
    {38000, "krvedit --serve --type text"},
};

std::string standInCommand(int type, const std::string& dir) {
  for (const StandIn& s : kStandIns)
    if (s.type == type) return shellQuote(dir + "/") + s.arguments;
  return {};
}

const ToolEntry* ToolConfig::find(int type) const {
  auto it = entries_.find(type);
  if (it != entries_.end()) return &it->second;
  if (configured_) return nullptr;
  auto known = standIns_.find(type);
  if (known != standIns_.end()) return &known->second;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string command = ec ? std::string() : standInCommand(type, self.parent_path().string());
  if (command.empty()) return nullptr;
  // Cached in the mutable map; std::map nodes never move, so the returned pointer stays valid.
  return &standIns_.emplace(type, ToolEntry{0, command}).first->second;
}

int ToolConfig::maxInstances(int type) const {
  const ToolEntry* e = find(type);
  return e ? e->maxInstances : 0;
}

void addDefaultTools(ToolConfig& tools, const char* argv0) {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminator, so the length n is used; if it fails, argv0 stands in, and a name
  // without '/' yields ".".
  std::string self = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(argv0);
  std::string dir = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
  std::string analyzer = dir + "/krvanalyze";
  if (::access(analyzer.c_str(), X_OK) == 0) tools.addDefault(19000, {1, shellQuote(analyzer)});
}

}  // namespace krv
