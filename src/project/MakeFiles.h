// The files a make takes from the user, checked before the Make dialog lets a make go: the
// template of a makefile made from a template, the user's own makefile, and the directory of a
// user kernel.
#pragma once

#include <optional>
#include <string>

#include "options/DirectoryOptions.h"
#include "options/MakeOptions.h"

namespace krv {

// A file or directory name of the make options as the make opens it: "$" references expanded,
// a relative name taken against the system's directory.
std::string makeFilePath(const std::string& name, const DirectoryOptions& directories);

// The message for the first of those files that cannot be used ("Template file\n%1\n%2",
// "Makefile\n%1\n%2", "%1\nNot a valid kernel directory\n%2"; %1 the name, %2 the reason);
// nothing when the make can use them. A file the make would not use is not checked.
std::optional<std::string> makeFilesProblem(const MakeOptions& make,
                                            const DirectoryOptions& directories);

}  // namespace krv
