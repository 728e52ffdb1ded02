// Small path helpers that every layer needs: the current directory and a path's directory.
#pragma once

#include <string>
#include <string_view>

namespace krv {

// The current directory ("/" when it cannot be found).
std::string currentDirectory();

// The directory part of path: "." for a bare name, "/" for a name in the root directory.
std::string directoryOf(std::string_view path);

}  // namespace krv
