#include "model/SystemPaths.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace krv {

std::string expandDollarPath(std::string_view path) {
  if (path.empty() || path[0] != '$') return std::string(path);
  std::string_view name;
  std::string_view rest;
  if (path.size() > 1 && path[1] == '{') {
    size_t close = path.find('}');
    if (close == std::string_view::npos) return std::string(path);
    name = path.substr(2, close - 2);
    rest = path.substr(close + 1);
  } else {
    size_t end = path.find('/');
    if (end == std::string_view::npos) end = path.size();
    name = path.substr(1, end - 1);
    rest = path.substr(end);
  }
  const char* value = std::getenv(std::string(name).c_str());
  std::string out = value ? value : "";
  out += rest;
  return out;
}

namespace {
// Marks, exactly and without carries between bytes, the bytes of v that are zero.
inline std::uint64_t zeroBytesExact(std::uint64_t v) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}

// True when a "." step or a double slash occurs ("/." or "//"). Every document path of a system
// passes here while it is read, so eight positions are checked at a time.
bool needsCleaning(std::string_view p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  const char* s = p.data();
  size_t n = p.size();
  size_t i = 0;
  for (; i + 9 <= n; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, s + i, 8);
    std::memcpy(&y, s + i + 1, 8);
    std::uint64_t slash = zeroBytesExact(x ^ ('/' * kOnes));
    if (!slash) continue;
    std::uint64_t follows = zeroBytesExact(y ^ ('/' * kOnes)) | zeroBytesExact(y ^ ('.' * kOnes));
    if (slash & follows) return true;
  }
  for (i = i ? i : 1; i < n; ++i)
    if (s[i - 1] == '/' && (s[i] == '.' || s[i] == '/')) return true;
  return false;
}
}  // namespace

void makeAbsoluteInto(std::string* out, std::string_view path, std::string_view base,
                      bool baseIsClean) {
  std::string& joined = *out;
  size_t checkFrom = 0;
  if (!path.empty() && path[0] == '/') {
    joined = path;
  } else {
    joined.reserve(base.size() + 1 + path.size());
    joined = base;
    if (joined.empty() || joined.back() != '/') joined.push_back('/');
    if (baseIsClean) checkFrom = joined.size() - 1;  // from the slash that joins
    joined.append(path);
  }
  // Fast path: nothing to clean when no "." step and no double slash occurs. One pass, since
  // this runs for every document of a system that is read.
  if (!needsCleaning(std::string_view(joined).substr(checkFrom))) return;
  std::vector<std::string_view> steps;
  std::string_view rest(joined);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view step = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
      continue;
    }
    steps.push_back(step);
  }
  std::string cleaned;
  for (auto s : steps) {
    cleaned.push_back('/');
    cleaned.append(s);
  }
  joined = cleaned.empty() ? "/" : std::move(cleaned);
}

std::string makeAbsolute(std::string_view path, std::string_view base, bool baseIsClean) {
  std::string joined;
  makeAbsoluteInto(&joined, path, base, baseIsClean);
  return joined;
}

std::string makeRelative(std::string_view target, std::string_view base) {
  if (target.empty() || target[0] != '/' || base.empty() || base[0] != '/')
    return std::string(target);
  // Common case first: the target lies below base.
  std::string_view b = base;
  while (b.size() > 1 && b.back() == '/') b.remove_suffix(1);
  if (b == "/") return std::string(target.substr(1));
  if (target.size() > b.size() && target.substr(0, b.size()) == b && target[b.size()] == '/')
    return std::string(target.substr(b.size() + 1));
  // Otherwise climb from base to the deepest common directory.
  size_t common = 0;
  for (size_t i = 0; i <= b.size() && i < target.size(); ++i) {
    bool endB = i == b.size() || b[i] == '/';
    bool endT = target[i] == '/';
    if (endB && endT) common = i;
    if (i == b.size() || b[i] != target[i]) break;
  }
  std::string out;
  for (size_t i = common; i < b.size(); ++i)
    if (b[i] == '/') out += "../";
  out.append(target.substr(common + 1));
  return out;
}

std::string pathBase(std::string_view systemFile, std::string_view sourceDirectory) {
  std::string fileDir = systemFile.empty()
                            ? currentDirectory()
                            : directoryOf(makeAbsolute(systemFile, currentDirectory()));
  if (sourceDirectory.empty()) return fileDir;
  return makeAbsolute(expandDollarPath(sourceDirectory), fileDir);
}

}  // namespace krv
