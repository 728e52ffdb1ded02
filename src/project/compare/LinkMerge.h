// The three-way merge of link files: endpoints by identity (type, place, object reference,
// identifier) with their texts, links by their endpoints and name with their comments.
#pragma once

#include <string>
#include <vector>

#include "links/LinkModel.h"
#include "project/compare/SystemMerge.h"

namespace krv {

// Fills out with what ours and theirs changed since base. A text or comment changed two ways
// keeps ours; a link one side removed while the other changed its comment stays. Each such
// case is added to *conflicts.
void mergeLinkModels(const LinkModel& base, const LinkModel& ours, const LinkModel& theirs,
                     LinkModel& out, std::vector<MergeConflict>* conflicts);

}  // namespace krv
