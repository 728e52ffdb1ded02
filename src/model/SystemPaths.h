// Path handling of the system's files: "$" references, absolute and relative forms, and the
// base directory that stored paths are relative to.
#pragma once

#include <string>
#include <string_view>

#include "app/PathNames.h"

namespace krv {

// Expands a leading "$NAME" or "${NAME}" reference from the environment; an unset variable
// expands to nothing. Other paths are returned unchanged.
std::string expandDollarPath(std::string_view path);

// Joins a relative path to base and removes "." and ".." steps lexically; an absolute path is
// only cleaned. No file system access. baseIsClean promises that base has no "." or ".." step
// and no double slash (a result of this function has none), so only the joined part is looked
// at.
std::string makeAbsolute(std::string_view path, std::string_view base, bool baseIsClean = false);
// The same into *out, whose buffer is used again: for a caller that makes many in turn.
void makeAbsoluteInto(std::string* out, std::string_view path, std::string_view base,
                      bool baseIsClean = false);

// The path of target relative to the directory base, with ".." steps where needed; both are
// absolute and clean. Returns target unchanged when it is not absolute.
std::string makeRelative(std::string_view target, std::string_view base);

// The base that the paths of a system file are relative to: the source directory (relative to
// the system file's directory when relative), or the system file's directory when none is set.
std::string pathBase(std::string_view systemFile, std::string_view sourceDirectory);

}  // namespace krv

namespace krv {
// For a "#KRVREF(TAG,file...)" reference, the reference with its file part replaced by
// convert(file part); any other reference unchanged.
template <typename F>
std::string convertReferenceFile(std::string_view ref, F convert) {
  constexpr std::string_view kTag = "#KRVREF(";
  if (ref.substr(0, kTag.size()) != kTag) return std::string(ref);
  size_t start = ref.find(',', kTag.size());
  if (start == std::string_view::npos) return std::string(ref);
  ++start;
  size_t end = ref.find_first_of(",()", start);
  if (end == std::string_view::npos) end = ref.size();
  if (end == start) return std::string(ref);
  std::string out(ref.substr(0, start));
  out += convert(ref.substr(start, end - start));
  out.append(ref.substr(end));
  return out;
}
}  // namespace krv
