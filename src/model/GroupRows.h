// The "CM Group" rows: each node that stores its subtree in a group file shows the group as a row
// of its own, the first child after its pages. The rows are display only: never written, and
// rebuilt from the group records whenever the tree is read, so a save and a reopen give the same
// rows and the same files.
#pragma once

#include <memory>

#include "model/KRVSystem.h"

namespace krv {

// Where the group row of top stands: after the page rows, before the other children.
size_t groupRowIndex(const KRVNode& top);

// The group row of top; null when it has none.
KRVNode* groupRowOf(const KRVNode& top);

// A new row for the group of top (which must carry a group record).
std::unique_ptr<KRVNode> makeGroupRow(const KRVNode& top);

// Gives node its group row when it carries a group, and takes the rows of one that carries
// none away.
void placeGroupRow(KRVNode& node);

// Gives every node below and including top that carries a group its row (one, named by the
// group) and takes the rows of nodes that carry none away.
void placeGroupRows(KRVNode& top);
void placeGroupRows(KRVSystem& system);

}  // namespace krv
