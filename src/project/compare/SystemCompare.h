// The structure-aware compare of two systems: documents by identity (type, name, file), their
// places in the tree, flags and fields, dependency links, option values and the links of the
// link files. Each change is one line of tab-separated fields.
#pragma once

#include <string>
#include <vector>

#include "links/LinkModel.h"
#include "project/compare/SystemImage.h"

namespace krv {

// In the order the brief form (-b) counts them.
enum class ChangeKind {
  kAdded,
  kRemoved,
  kMoved,
  kRenamed,
  kReconnected,
  kFlags,
  kChanged,
  kDependencyAdded,
  kDependencyRemoved,
  kOption,
  kLinkAdded,
  kLinkRemoved,
};
inline constexpr int kChangeKindCount = 12;

struct Change {
  ChangeKind kind;
  std::vector<std::string> fields;  // after the kind, unescaped
};

// Which document of b each document of a is (and back), -1 for none. Same identity first, in
// order of occurrence; then, among the rest, the same type and file (a rename); then the same
// type and name (a reconnection).
struct DocumentPairing {
  std::vector<int> toB;
  std::vector<int> toA;
};
DocumentPairing pairDocuments(const SystemImage& a, const SystemImage& b);

// For each paired document of b: whether it stands at another place than in a (another parent,
// or out of order among the siblings it kept).
std::vector<bool> movedDocuments(const SystemImage& a, const SystemImage& b,
                                 const DocumentPairing& pairing);

struct CompareOptions {
  bool moved = true;  // report moved documents (-n turns it off)
};

std::vector<Change> compareImages(const SystemImage& a, const SystemImage& b,
                                  const CompareOptions& options);
std::vector<Change> compareLinkModels(const LinkModel& a, const LinkModel& b);

// A key that is the same for the endpoints the link model takes for one.
std::string endpointKey(const LinkEndpoint& endpoint);

// "added", "dependency-removed" ...
const char* changeKindName(ChangeKind kind);
// The kind and the fields, tab-separated; a tab, line break or backslash inside a field is
// written as \t, \n, \\. No line break at the end.
std::string formatChange(const Change& change);
// One "KIND<TAB>COUNT" line for every kind that occurs, in the order of ChangeKind.
std::string formatCounts(const std::vector<Change>& changes);

// The path of parent labels of a document ("23 Design/1 Demo"); "" for a root.
std::string parentPath(const SystemImage& image, int index);

}  // namespace krv
