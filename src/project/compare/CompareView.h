// What the compare window shows, decided without a toolkit: each system as the rows of its
// tree, every row marked with what changed about it, and the changes that belong to no row.
#pragma once

#include <string>
#include <vector>

#include "project/compare/CompareCommand.h"

namespace krv {

enum class RowMark { kSame, kAdded, kRemoved, kMoved, kChanged };

struct CompareRow {
  int depth = 0;
  std::string label;  // the type's display name and the name: "Process Reader"
  RowMark mark = RowMark::kSame;
};

struct CompareView {
  std::vector<CompareRow> left, right;
  // Option and link changes, and with an original the documents a side removed: report lines.
  std::vector<std::string> otherChanges;
};

// Marks left against right; with original, each side against it instead (a document a side
// removed since the original is then one of the other changes, as it has no row).
CompareView buildCompareView(const ComparedSystem& left, const ComparedSystem& right,
                             const ComparedSystem* original, bool moved);

// The text of a row in the window's lists: a mark column ("+", "-", ">", "*" or blank), the
// indentation of its depth and its label.
std::string rowText(const CompareRow& row);

}  // namespace krv
