// The compare batch commands (-diff, -krvdiff) and the loading both share with the merge and
// the compare window: a system file with its group files and its link file.
#pragma once

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/OutputStreams.h"
#include "links/LinkModel.h"
#include "project/compare/SystemCompare.h"

namespace krv {

// Exit codes of the compare, as diff has them.
inline constexpr int kCompareEqual = 0;
inline constexpr int kCompareDifferent = 1;
inline constexpr int kCompareTrouble = 2;

struct ComparedSystem {
  SystemImage image;
  LinkModel links;
  std::string linkFile;  // the link file read, "" when the system names none
};

// Reads the system file at path; with expandGroups the subtrees of its group files are put
// under the nodes they belong to. The link file named in [LINKS] is read when it is there
// (a missing one is an empty set of links). Problems of single lines go to log.
[[nodiscard]] bool loadComparedSystem(const std::string& path, bool expandGroups,
                                      ComparedSystem* system, KWOutputStream& log,
                                      std::string* err);

// Every change from a to b: documents and options, then the links of the link files.
std::vector<Change> compareSystems(const ComparedSystem& a, const ComparedSystem& b,
                                   const CompareOptions& options);

// -diff [-b] [-n] F1 F2 and -krvdiff F1 F2: the changes (or their counts) on out, problems on
// err. Returns the exit code: kCompareEqual, kCompareDifferent or kCompareTrouble.
int runCompareCommand(const std::vector<std::string>& files, bool brief, bool moved,
                      KWOutputStream& out, KWOutputStream& err);

}  // namespace krv
