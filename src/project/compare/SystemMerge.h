// The three-way merge of system files (and group files) by document identity rather than by
// lines: what each side added, removed, moved, renamed or set combines; where both changed the
// same thing two ways ours is kept, the conflict is listed, and a "Merge conflicts" chapter at
// the end of the tree shows both choices, so that the result still opens.
#pragma once

#include <string>
#include <vector>

#include "project/compare/SystemImage.h"

namespace krv {

struct MergeConflict {
  std::string what;    // "23 Design/2 Ctrl: moved to two places"
  std::string ours;    // the choice kept
  std::string theirs;  // the choice left out
};

struct SystemMergeResult {
  SystemImage image;
  std::vector<MergeConflict> conflicts;
};

// Merges what ours and theirs changed since base. The image has the marker chapter when there
// are conflicts.
SystemMergeResult mergeImages(const SystemImage& base, const SystemImage& ours,
                              const SystemImage& theirs);

// The name of the chapter that lists the conflicts.
inline constexpr std::string_view kConflictChapter = "Merge conflicts";

// Orders the members of one list from the orders of the three sides: the kept members in ours's
// order when ours reordered the ones it shares with base, else in theirs's; a member that only
// one side has goes after the one before it on that side. All sequences hold member numbers;
// members is the set that stays.
std::vector<int> mergeOrder(const std::vector<int>& base, const std::vector<int>& ours,
                            const std::vector<int>& theirs, const std::vector<bool>& members);

}  // namespace krv
