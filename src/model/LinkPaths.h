// Dependency links in the system file are written as paths through the tree: an apostrophe,
// one "code label/" step per level from the nearest enclosing chapter down to the target, and
// a closing apostrophe; a list separates its targets with ", ".
#pragma once

#include <cstdint>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/KRVSystem.h"

namespace krv {

void appendLinkTarget(std::string& out, const KRVNode& target);
// The ", "-separated list of the targets of owner's links of direction.
std::string linkList(const OFileNode& owner, int direction);

struct LinkStep {
  int code = 0;
  std::string_view label;
};
// Splits a list into its target paths and each path into steps. Malformed parts are skipped.
// texts, when given, receives each path as it stands in the list, quotes included.
std::vector<std::vector<LinkStep>> parseLinkList(std::string_view list,
                                                 std::vector<std::string_view>* texts = nullptr);

// Finds link targets by path in a forest; the index is built on the first look-up.
class LinkTargetIndex {
 public:
  explicit LinkTargetIndex(const KRVSystem& system) : system_(system) {}
  KRVNode* find(const std::vector<LinkStep>& steps);

 private:
  void build();
  const KRVSystem& system_;
  bool built_ = false;
  // Every possible target by a hash of its whole path, in tree order: a look-up costs the
  // path's length, however many chapters share a label (a verify step guards against the rare
  // hash collision).
  std::unordered_map<std::uint64_t, std::vector<KRVNode*>> byPath_;
};

// Resolves the pending link lists of every node of system into links; returns how many
// targets could not be found. A target not found stays with its owner as it was read (so a
// save writes it back), and is reported to log when given.
size_t resolvePendingLinks(KRVSystem& system, KWOutputStream* log = nullptr);
size_t resolvePendingLinks(KRVSystem& system, const std::vector<OFileNode*>& owners,
                           KWOutputStream* log = nullptr);

}  // namespace krv
