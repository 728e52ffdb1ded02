// The version text of the program, computed once per process.
#pragma once

#include <string>

namespace krv {

constexpr const char* kBuiltInVersion = "6.3.0.0 15476 if1";

// The built-in text, and when a "patchlevel.txt" is found (current directory, HOME, quorvanix)
// a blank and its first line; at most 99 characters.
const std::string& versionText();
// Computes the text afresh from the given directories (tests).
std::string computeVersionText(const std::string& cwd, const std::string& home,
                               const std::string& install);

// "Trellisor", or QUORVANIXTOOLNAME when it is set.
std::string toolDisplayName();

}  // namespace krv
