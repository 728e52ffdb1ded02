/*
 * Writes link targets as quoted path strings, parses such strings back into steps, and resolves
 * them to nodes. appendLinkTarget climbs from a target to the nearest chapter or root and writes
 * the chain top down; parseLinkList reverses that. LinkTargetIndex hashes each node's path once in
 * a preorder walk and confirms candidates with pathIs, so a look-up does not search the tree.
 * resolvePendingLinks drains each owner's pending lists, adds a link for each target found, and
 * keeps each unfound path text on its owner.
 */
#include "model/LinkPaths.h"

#include <charconv>
#include <cstdint>

#include "app/StringCatalog.h"
#include "model/NodeOperations.h"
#include "model/SystemFileSections.h"

namespace krv {

namespace {

// True when text at i starts a new step: an optional minus, digits, then a blank.
bool startsStep(std::string_view text, size_t i) {
  // Example: "-3 Top/" gives true, since the minus and the digit 3 are followed by a blank; "Top/"
  // has no digits and gives false.
  if (i < text.size() && text[i] == '-') ++i;
  size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i > digits && i < text.size() && text[i] == ' ';
}

}  // namespace

void appendLinkTarget(std::string& out, const KRVNode& target) {
  std::vector<const KRVNode*> chain{&target};
  for (const KRVNode* p = target.parentNode(); p; p = p->parentNode()) {
    chain.push_back(p);
    // The chapter itself is written as the first step; only parents are tested, so a target that
    // is a chapter does not stop the chain.
    if (p->kind() == NodeKind::kArea) break;
  }
  out.push_back('\'');
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += std::to_string((*it)->typeCode());
    out.push_back(' ');
    out += (*it)->label();
    out.push_back('/');
  }
  out.push_back('\'');
}

std::string linkList(const OFileNode& owner, int direction) {
  std::string out;
  for (const auto& link : owner.links()) {
    // Links without a target are left out; texts that were never resolved follow all resolved
    // ones, in the order they were kept.
    if (link->direction() != direction || !link->target()) continue;
    if (!out.empty()) out += ", ";
    appendLinkTarget(out, *link->target());
  }
  for (const std::string& kept : owner.unresolvedLinks(direction)) {
    if (!out.empty()) out += ", ";
    out += kept;
  }
  return out;
}

std::vector<std::vector<LinkStep>> parseLinkList(std::string_view list,
                                                 std::vector<std::string_view>* texts) {
  std::vector<std::vector<LinkStep>> out;
  size_t i = 0;
  while (i < list.size()) {
    size_t open = list.find('\'', i);
    if (open == std::string_view::npos) break;
    i = open + 1;
    std::vector<LinkStep> steps;
    while (i < list.size() && startsStep(list, i)) {
      int code = 0;
      size_t blank = list.find(' ', i);
      std::from_chars(list.data() + i, list.data() + blank, code);
      size_t start = blank + 1;
      size_t end = start;
      // The label runs to a "/" that ends the path or is followed by the next step.
      for (end = list.find('/', start); end != std::string_view::npos;
           end = list.find('/', end + 1)) {
        // Example: in '3 Top/12 A/B/' the label of step 12 skips the slash before B, which starts
        // no step, and ends at the slash before the quote, giving A/B.
        if (end + 1 >= list.size() || list[end + 1] == '\'' || startsStep(list, end + 1)) break;
      }
      if (end == std::string_view::npos) {
        // An unterminated label ends parsing of the whole list, but the steps already read for
        // this path are still kept below.
        i = list.size();
        break;
      }
      steps.push_back({code, list.substr(start, end - start)});
      i = end + 1;
    }
    if (i < list.size() && list[i] == '\'') ++i;
    // A quote with no valid step after it adds no path, which keeps texts aligned index for index
    // with out.
    if (steps.empty()) continue;
    out.push_back(std::move(steps));
    if (texts) texts->push_back(list.substr(open, i - open));
  }
  return out;
}

namespace {

// FNV-1a over the steps of a path ("code label/" each), as it is built from the top down.
constexpr std::uint64_t kPathSeed = 14695981039346656037ull;

std::uint64_t hashStep(std::uint64_t h, int code, std::string_view label) {
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  // Example: code 12 with label A mixes the bytes '1', '2', blank, 'A' and '/'.
  for (char c : std::to_string(code)) mix(static_cast<unsigned char>(c));
  mix(' ');
  for (char c : label) mix(static_cast<unsigned char>(c));
  mix('/');
  return h;
}

bool isTarget(const KRVNode& n) {
  return n.kind() != NodeKind::kLink && n.kind() != NodeKind::kPage &&
         n.kind() != NodeKind::kGroup && n.kind() != NodeKind::kMore;
}

// Whether node's path, as appendLinkTarget writes it, is steps.
bool pathIs(const KRVNode& node, const std::vector<LinkStep>& steps) {
  const KRVNode* n = &node;
  for (size_t s = steps.size(); s-- > 0;) {
    // Steps are matched from the target upward; the top check demands that the first step land
    // exactly where a path begins, so a path starting too low or too high fails even when the
    // labels agree.
    if (!n || n->typeCode() != steps[s].code || n->name() != steps[s].label) return false;
    bool top = s == 0;
    const KRVNode* parent = n->parentNode();
    // The path begins at the nearest chapter above the target, or at its root.
    bool pathBeginsHere = !parent || (n != &node && n->kind() == NodeKind::kArea);
    if (top != pathBeginsHere) return false;
    n = parent;
  }
  return true;
}

}  // namespace

void LinkTargetIndex::build() {
  built_ = true;
  // The hash of the path a node begins as an ancestor of a target: the whole chain, unless the
  // node is a chapter or a root, where a path begins.
  std::unordered_map<const KRVNode*, std::uint64_t> asAncestor;
  system_.walk([this, &asAncestor](KRVNode& n) {
    const KRVNode* parent = n.parentNode();
    // Preorder guarantees that a parent's entry exists before its children read it.
    std::uint64_t above = parent ? asAncestor[parent] : kPathSeed;
    std::uint64_t own = hashStep(above, n.typeCode(), n.name());
    if (isTarget(n)) byPath_[own].push_back(&n);
    bool begins = !parent || n.kind() == NodeKind::kArea;
    // Example: for root R, chapter A, node X and target T, T is indexed under the hash of A, X, T,
    // because A restarts the chain its descendants see.
    asAncestor[&n] = begins ? hashStep(kPathSeed, n.typeCode(), n.name()) : own;
    return true;
  });
}

KRVNode* LinkTargetIndex::find(const std::vector<LinkStep>& steps) {
  if (steps.empty()) return nullptr;
  if (!built_) build();
  std::uint64_t h = kPathSeed;
  for (const LinkStep& step : steps) h = hashStep(h, step.code, step.label);
  auto it = byPath_.find(h);
  if (it == byPath_.end()) return nullptr;
  for (KRVNode* node : it->second)
    if (pathIs(*node, steps)) return node;
  return nullptr;
}

size_t resolvePendingLinks(KRVSystem& system, KWOutputStream* log) {
  std::vector<OFileNode*> owners;
  system.walk([&owners](KRVNode& n) {
    auto* f = asFileNode(&n);
    if (f && f->hasPendingLinks()) owners.push_back(f);
    return true;
  });
  return resolvePendingLinks(system, owners, log);
}

size_t resolvePendingLinks(KRVSystem& system, const std::vector<OFileNode*>& owners,
                           KWOutputStream* log) {
  if (owners.empty()) return 0;
  // One index serves every owner; it is built on the first find and then reused.
  LinkTargetIndex index(system);
  size_t missing = 0;
  for (OFileNode* owner : owners) {
    std::array<std::string, 2> lists = owner->takePendingLinks();
    for (int direction = 0; direction < 2; ++direction) {
      std::vector<std::string_view> texts;
      // texts[p] is the quoted text of paths[p]; both are views into lists, which lives until this
      // owner is done, and keepUnresolvedLink copies the text.
      const auto paths = parseLinkList(lists[static_cast<size_t>(direction)], &texts);
      for (size_t p = 0; p < paths.size(); ++p) {
        if (KRVNode* target = index.find(paths[p])) {
          addLink(*owner, direction, *target);
          continue;
        }
        ++missing;
        owner->keepUnresolvedLink(direction, texts[p]);
        if (log)
          reportMessage(*log, kLogWarning, 0,
                        substituteArgs("The link target %1 of %2 names no document; it is kept "
                                       "as it stands\n",
                                       {std::string(texts[p]), owner->name()}));
      }
    }
  }
  return missing;
}

}  // namespace krv
