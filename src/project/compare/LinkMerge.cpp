/*
 * Merges three link models key by key: endpoints by endpointKey, links by both endpoint keys plus
 * the name. Each key's element is chosen three-way by its text for endpoints and by its comment
 * for links. Keys are taken in ours' order, then new ones of theirs, then base's. The output is
 * rebuilt from empty: chosen endpoints first, then each kept link, adding any end no side chose,
 * so each endpoint key appears once.
 */
#include "project/compare/LinkMerge.h"

#include <map>
#include <optional>
#include <set>

#include "links/EndpointLineForm.h"
#include "project/compare/SystemCompare.h"

namespace krv {
namespace {

struct LinkValue {
  std::string from, to, name, comment;
};

std::string linkKey(const Link& l) {
  return endpointKey(*l.from) + '\n' + endpointKey(*l.to) + '\n' + l.name;
}

// Both lists of one model by key, with the keys in the model's order.
struct Keyed {
  std::vector<std::string> endpointOrder, linkOrder;
  std::map<std::string, const LinkEndpoint*> endpoints;
  std::map<std::string, const Link*> links;
};

// A key seen twice in one model keeps its first element; later duplicates are dropped from the map
// and the order.
Keyed keyed(const LinkModel& m) {
  Keyed k;
  for (const auto& e : m.endpoints())
    if (k.endpoints.emplace(endpointKey(*e), e.get()).second)
      k.endpointOrder.push_back(endpointKey(*e));
  for (const auto& l : m.links())
    if (k.links.emplace(linkKey(*l), l.get()).second) k.linkOrder.push_back(linkKey(*l));
  return k;
}

template <typename T>
const T* find(const std::map<std::string, const T*>& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

// The union of the keys in ours's order, then theirs's new ones, then base's.
std::vector<std::string> allKeys(const std::vector<std::string>& o,
                                 const std::vector<std::string>& t,
                                 const std::vector<std::string>& b) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto* list : {&o, &t, &b})
    for (const std::string& k : *list)
      if (seen.insert(k).second) out.push_back(k);
  return out;
}

// The three-way choice of an element with one text; null when it goes.
template <typename T, typename Text>
const T* choose(const T* b, const T* o, const T* t, Text text, const std::string& what,
                std::vector<MergeConflict>* conflicts) {
  // Two absent elements count as the same; a present and an absent one never do.
  auto same = [&](const T* x, const T* y) {
    return (!x && !y) || (x && y && text(*x) == text(*y));
  };
  // If theirs is unchanged or equal to ours, ours is kept; if only ours is unchanged, theirs is
  // taken. Base "A", ours "A", theirs "B" returns theirs.
  if (same(o, t) || same(b, t)) return o;
  if (same(b, o)) return t;
  // Changed both ways: ours wins, or theirs when ours removed it, so a removal against a change
  // keeps the changed element.
  conflicts->push_back(
      {what + ": changed two ways", o ? text(*o) : "(removed)", t ? text(*t) : "(removed)"});
  return o ? o : t;
}

}  // namespace

void mergeLinkModels(const LinkModel& base, const LinkModel& ours, const LinkModel& theirs,
                     LinkModel& out, std::vector<MergeConflict>* conflicts) {
  Keyed kb = keyed(base), ko = keyed(ours), kt = keyed(theirs);
  out.clearContents();
  std::map<std::string, LinkEndpoint*> made;
  std::map<std::string, const LinkEndpoint*> chosen;
  for (const std::string& key : allKeys(ko.endpointOrder, kt.endpointOrder, kb.endpointOrder)) {
    const LinkEndpoint* e = choose(
        find(kb.endpoints, key), find(ko.endpoints, key), find(kt.endpoints, key),
        [](const LinkEndpoint& x) { return x.text; }, "endpoint " + formatEndpoint(*[&] {
                                                        // The conflict label needs an existing element; the
                                                        // key came from one of the three order lists, so one
                                                        // find succeeds.
                                                        const LinkEndpoint* any =
                                                            find(ko.endpoints, key);
                                                        if (!any) any = find(kt.endpoints, key);
                                                        if (!any) any = find(kb.endpoints, key);
                                                        return any;
                                                      }()),
        conflicts);
    if (e) chosen[key] = e;
  }
  std::vector<const Link*> links;
  for (const std::string& key : allKeys(ko.linkOrder, kt.linkOrder, kb.linkOrder)) {
    const Link* any = find(ko.links, key);
    if (!any) any = find(kt.links, key);
    if (!any) any = find(kb.links, key);
    // Links match by key, so only comments can differ here; other ends or another name make
    // another key.
    const Link* l = choose(
        find(kb.links, key), find(ko.links, key), find(kt.links, key),
        [](const Link& x) { return x.comment; },
        "link \"" + any->name + "\" " + formatEndpoint(*any->from), conflicts);
    if (l) links.push_back(l);
  }
  // The endpoints come in the order chosen; one that a kept link needs stays even when a side
  // removed it.
  auto endpoint = [&](const LinkEndpoint& e) {
    std::string key = endpointKey(e);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    auto c = chosen.find(key);
    // An endpoint a kept link needs but no side chose comes from the link's own model. made gives
    // one output endpoint per key.
    LinkEndpoint* added = out.addEndpoint(c != chosen.end() ? *c->second : e);
    made.emplace(key, added);
    return added;
  };
  // Chosen endpoints go in first, in key order; the ones added for links follow them.
  for (const std::string& key : allKeys(ko.endpointOrder, kt.endpointOrder, kb.endpointOrder))
    if (chosen.count(key)) endpoint(*chosen[key]);
  for (const Link* l : links)
    out.addLink(endpoint(*l->from), endpoint(*l->to), l->name, l->comment);
}

}  // namespace krv
