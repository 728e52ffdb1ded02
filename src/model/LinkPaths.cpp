#include "model/LinkPaths.h"

#include <charconv>
#include <cstdint>

#include "model/NodeOperations.h"

namespace krv {

namespace {

std::string stepKey(int code, std::string_view label) {
  std::string key = std::to_string(code);
  key.push_back(' ');
  key.append(label);
  return key;
}

// True when text at i starts a new step: an optional minus, digits, then a blank.
bool startsStep(std::string_view text, size_t i) {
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
    if (link->direction() != direction || !link->target()) continue;
    if (!out.empty()) out += ", ";
    appendLinkTarget(out, *link->target());
  }
  return out;
}

std::vector<std::vector<LinkStep>> parseLinkList(std::string_view list) {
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
        if (end + 1 >= list.size() || list[end + 1] == '\'' || startsStep(list, end + 1)) break;
      }
      if (end == std::string_view::npos) {
        i = list.size();
        break;
      }
      steps.push_back({code, list.substr(start, end - start)});
      i = end + 1;
    }
    if (i < list.size() && list[i] == '\'') ++i;
    if (!steps.empty()) out.push_back(std::move(steps));
  }
  return out;
}

std::string parentStepKey(const KRVNode* parent, int code, std::string_view label) {
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(parent));
  key.push_back(' ');
  key += stepKey(code, label);
  return key;
}

// How many nodes that match a first step are tried before a target is given up.
constexpr size_t kMaxFirstStepTries = 64;

void LinkTargetIndex::build() {
  built_ = true;
  system_.walk([this](KRVNode& n) {
    if (n.kind() == NodeKind::kLink || n.kind() == NodeKind::kPage) return true;
    byStep_.emplace(stepKey(n.typeCode(), n.name()), &n);
    // The first of equal siblings wins, as a walk over the children would find it.
    byParentStep_.emplace(parentStepKey(n.parentNode(), n.typeCode(), n.name()), &n);
    return true;
  });
}

KRVNode* LinkTargetIndex::find(const std::vector<LinkStep>& steps) {
  if (steps.empty()) return nullptr;
  if (!built_) build();
  auto range = byStep_.equal_range(stepKey(steps[0].code, steps[0].label));
  size_t tries = 0;
  for (auto it = range.first; it != range.second && tries < kMaxFirstStepTries; ++it, ++tries) {
    KRVNode* node = it->second;
    for (size_t s = 1; node && s < steps.size(); ++s) {
      auto found = byParentStep_.find(parentStepKey(node, steps[s].code, steps[s].label));
      node = found == byParentStep_.end() ? nullptr : found->second;
    }
    if (node) return node;
  }
  return nullptr;
}

size_t resolvePendingLinks(KRVSystem& system) {
  std::vector<OFileNode*> owners;
  system.walk([&owners](KRVNode& n) {
    auto* f = asFileNode(&n);
    if (f && f->hasPendingLinks()) owners.push_back(f);
    return true;
  });
  return resolvePendingLinks(system, owners);
}

size_t resolvePendingLinks(KRVSystem& system, const std::vector<OFileNode*>& owners) {
  if (owners.empty()) return 0;
  LinkTargetIndex index(system);
  size_t missing = 0;
  for (OFileNode* owner : owners) {
    std::array<std::string, 2> lists = owner->takePendingLinks();
    for (int direction = 0; direction < 2; ++direction) {
      for (const auto& steps : parseLinkList(lists[static_cast<size_t>(direction)])) {
        if (KRVNode* target = index.find(steps))
          addLink(*owner, direction, *target);
        else
          ++missing;
      }
    }
  }
  return missing;
}

}  // namespace krv
