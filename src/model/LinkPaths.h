// Dependency links in the system file are written as paths through the tree: an apostrophe,
// one "code label/" step per level from the nearest enclosing chapter down to the target, and
// a closing apostrophe; a list separates its targets with ", ".
#pragma once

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
std::vector<std::vector<LinkStep>> parseLinkList(std::string_view list);

// Finds link targets by path in a forest; the index is built on the first look-up.
class LinkTargetIndex {
 public:
  explicit LinkTargetIndex(const KRVSystem& system) : system_(system) {}
  KRVNode* find(const std::vector<LinkStep>& steps);

 private:
  void build();
  const KRVSystem& system_;
  bool built_ = false;
  // First steps by "code label"; later steps by parent, code and label, so that a hostile file
  // with huge sibling lists or many look-alike nodes cannot make look-ups quadratic.
  std::unordered_multimap<std::string, KRVNode*> byStep_;
  std::unordered_map<std::string, KRVNode*> byParentStep_;
};

// Resolves the pending link lists of every node of system into links; returns how many
// targets could not be found.
size_t resolvePendingLinks(KRVSystem& system);
size_t resolvePendingLinks(KRVSystem& system, const std::vector<OFileNode*>& owners);

}  // namespace krv
