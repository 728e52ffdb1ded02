/*
 * Builds the version text from the built-in string plus the first line of the first patchlevel.txt
 * found in the current directory, in HOME and then in the quorvanix directory, and cuts it to 99
 * characters. versionText computes this once into a function-local static.
 */
#include "app/Version.h"

#include <cstdlib>
#include <fstream>

namespace krv {
namespace {
constexpr size_t kMaxVersionLength = 99;

// An empty directory is skipped so an unset variable does not probe "/patchlevel.txt"; the CR of a
// CRLF line end is removed.
bool firstLine(const std::string& dir, std::string* line) {
  if (dir.empty()) return false;
  std::ifstream in(dir + "/patchlevel.txt");
  if (!in) return false;
  std::getline(in, *line);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
}  // namespace

std::string computeVersionText(const std::string& cwd, const std::string& home,
                               const std::string& install) {
  std::string text = kBuiltInVersion;
  std::string patch;
  if (firstLine(cwd, &patch) || firstLine(home, &patch) || firstLine(install, &patch)) {
    text += " ";
    text += patch;
  }
  if (text.size() > kMaxVersionLength) text.resize(kMaxVersionLength);
  return text;
}

const std::string& versionText() {
  static const std::string text = computeVersionText(".", env("HOME"), env("quorvanix"));
  return text;
}

std::string toolDisplayName() {
  std::string name = env("QUORVANIXTOOLNAME");
  return name.empty() ? "Trellisor" : name;
}

}  // namespace krv
