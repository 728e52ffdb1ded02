/*
 * Wraps getcwd and a split at the last slash for the two path helpers.
 */
#include "app/PathNames.h"

#include <unistd.h>

#include <vector>

namespace krv {

std::string currentDirectory() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
  return "/";
}

std::string directoryOf(std::string_view path) {
  // A trailing slash counts as the split: "a/b/" gives "a/b".
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace krv
