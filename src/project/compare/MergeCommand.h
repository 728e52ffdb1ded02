// The merge batch commands: -merge BASE OURS THEIRS [-o OUT] (also the git merge driver) and
// -mergeto OUT after -krvdiff or -grdiff, which merges two systems with -original as their
// common base, or with none.
#pragma once

#include <string>

#include "app/OutputStreams.h"

namespace krv {

// Exit codes of the merge.
inline constexpr int kMergeClean = 0;
inline constexpr int kMergeConflicts = 1;
inline constexpr int kMergeTrouble = 2;

// Merges the system files (or link files: a file that starts as one is merged as one) base,
// ours and theirs into output, or onto out when output is empty. An empty or missing base is
// a base without documents. Each conflict is one line on err. Returns the exit code.
int runMergeCommand(const std::string& base, const std::string& ours, const std::string& theirs,
                    const std::string& output, KWOutputStream& out, KWOutputStream& err);

// Merges text as runMergeCommand does, into *merged; *conflicts gets one line per conflict.
// False with *err when a text is neither a system file nor a link file.
[[nodiscard]] bool mergeTexts(const std::string& base, const std::string& ours,
                              const std::string& theirs, std::string* merged,
                              std::vector<std::string>* conflicts, std::string* err);

}  // namespace krv
