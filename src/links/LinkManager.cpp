/*
 * Answers endpoint, link and name questions over a LinkModel through hash indexes and per-endpoint
 * link lists and counts. Each public call first runs sync, which rebuilds every index when the
 * model's revision is not the one last seen. Changing operations go through LinkModel, update the
 * indexes themselves and take the new revision as seen, then tell the hooks. Names are only ever
 * added: no rebuild forgets one.
 */
#include "links/LinkManager.h"

#include <algorithm>
#include <chrono>

#include "links/EndpointLineForm.h"

namespace krv {

namespace {

// The identifier is the anchor of an endpoint without an object reference.
bool identifierCounts(const LinkEndpoint& e) { return e.objectReference.empty(); }

// The common part of both keys: type, object reference and, only without an object reference, the
// identifier, each closed by a separator so that neighbouring fields cannot run together.
std::string head(const LinkEndpoint& e) {
  std::string key = e.type;
  key += '\x1f';
  key += e.objectReference;
  key += '\x1f';
  if (identifierCounts(e)) {
    key += std::to_string(e.identifier);
    key += '\x1f';
  }
  return key;
}

// The letter keeps files and buffers apart: a file named "3" gives F3, buffer 3 gives B3.
std::string placeKey(const LinkEndpoint& e) {
  std::string key = head(e);
  if (endpointInFile(e))
    key += 'F' + e.file;
  else
    key += 'B' + std::to_string(e.bufferId);
  return key;
}

// Buffer endpoints with equal text match even in different buffers, as in sameLinkEndpoint.
std::string textKey(const LinkEndpoint& e) { return head(e) + 'T' + e.text; }

void dropLink(std::vector<Link*>& links, const Link* link) {
  auto it = std::find(links.begin(), links.end(), link);
  if (it != links.end()) links.erase(it);
}

}  // namespace

bool sameLinkEndpoint(const LinkEndpoint& a, const LinkEndpoint& b) {
  if (a.type != b.type || a.objectReference != b.objectReference) return false;
  if (identifierCounts(a) && a.identifier != b.identifier) return false;
  const bool aInFile = endpointInFile(a), bInFile = endpointInFile(b);
  if (aInFile != bInFile) return false;
  if (aInFile) return a.file == b.file;
  return a.bufferId == b.bufferId || a.text == b.text;
}

// system_clock nanoseconds, the unit of the file modification times that markLinksOfNewerDocuments
// compares with.
std::int64_t linkClockNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void LinkManager::sync() {
  if (seen_ == model_.revision()) return;
  byPlace_.clear();
  byText_.clear();
  per_.clear();
  for (const auto& e : model_.endpoints()) index(e.get());
  for (const auto& l : model_.links()) {
    indexLink(l.get());
    noteName(l->name);
  }
  seen_ = model_.revision();
}

void LinkManager::index(LinkEndpoint* endpoint) {
  // emplace keeps the first endpoint under a key, so findEndpoint returns the first in model
  // order; try_emplace gives an endpoint without links an entry too.
  byPlace_.emplace(placeKey(*endpoint), endpoint);
  if (!endpointInFile(*endpoint)) byText_.emplace(textKey(*endpoint), endpoint);
  per_.try_emplace(endpoint);
}

void LinkManager::indexLink(Link* link) {
  // A link from an endpoint to itself counts as out and in, cardinality 2, but is listed once.
  PerEndpoint& from = per_[link->from];
  ++from.counts.out;
  from.links.push_back(link);
  PerEndpoint& to = per_[link->to];
  ++to.counts.in;
  if (link->to != link->from) to.links.push_back(link);
}

void LinkManager::noteName(const std::string& name) {
  if (nameSet_.insert(name).second) names_.push_back(name);
}

void LinkManager::announce(const LinkEndpoint* endpoint) {
  if (hooks_.cardinalityChanged)
    hooks_.cardinalityChanged(*endpoint, counts(endpoint).cardinality());
}

void LinkManager::changed() {
  if (hooks_.changed) hooks_.changed();
}

LinkEndpoint* LinkManager::findEndpoint(const LinkEndpoint& endpoint) {
  sync();
  auto it = byPlace_.find(placeKey(endpoint));
  if (it != byPlace_.end()) return it->second;
  if (endpointInFile(endpoint)) return nullptr;
  auto byText = byText_.find(textKey(endpoint));
  return byText == byText_.end() ? nullptr : byText->second;
}

LinkEndpoint* LinkManager::getOrAddEndpoint(LinkEndpoint endpoint) {
  if (!endpointInFile(endpoint) && endpoint.bufferId >= 0 && hooks_.bufferFile) {
    if (std::optional<std::string> file = hooks_.bufferFile(endpoint.bufferId)) {
      endpoint.file = *file;
      endpoint.connected = true;
      endpoint.bufferId = -1;
    }
  }
  // findEndpoint synced the indexes, so after the model adds the endpoint they are updated in
  // place and the new revision taken as seen instead of rebuilding.
  if (LinkEndpoint* found = findEndpoint(endpoint)) return found;
  LinkEndpoint* added = model_.addEndpoint(std::move(endpoint));
  index(added);
  seen_ = model_.revision();
  if (hooks_.endpointAdded) hooks_.endpointAdded(*added);
  return added;
}

Link* LinkManager::addLink(LinkEndpoint* from, LinkEndpoint* to, std::string name,
                           std::string comment) {
  sync();
  Link* link = model_.addLink(from, to, std::move(name), std::move(comment));
  // Reviewed now, so only saves after this moment make it suspect.
  link->reviewed = linkClockNow();
  indexLink(link);
  noteName(link->name);
  seen_ = model_.revision();
  announce(from);
  if (to != from) announce(to);
  changed();
  return link;
}

void LinkManager::deleteLink(const Link* link, const LinkEndpoint* leaveOut) {
  sync();
  LinkEndpoint* from = link->from;
  LinkEndpoint* to = link->to;
  PerEndpoint& f = per_[from];
  f.counts.out = std::max(0, f.counts.out - 1);
  dropLink(f.links, link);
  PerEndpoint& t = per_[to];
  t.counts.in = std::max(0, t.counts.in - 1);
  if (to != from) dropLink(t.links, link);
  if (!model_.removeLink(link)) return;
  seen_ = model_.revision();
  // leaveOut lets deleteEndpoint skip announcing the endpoint it is about to remove.
  if (from != leaveOut) announce(from);
  if (to != from && to != leaveOut) announce(to);
  changed();
}

Link* LinkManager::findLink(const LinkEndpoint& from, const LinkEndpoint& to,
                            std::string_view name) {
  LinkEndpoint* f = findEndpoint(from);
  LinkEndpoint* t = findEndpoint(to);
  if (!f || !t) return nullptr;
  for (Link* l : per_[f].links)
    if (l->from == f && l->to == t && l->name == name) return l;
  return nullptr;
}

void LinkManager::deleteEndpoint(LinkEndpoint* endpoint) {
  sync();
  // A copy, since each deleteLink removes the link from this list.
  std::vector<Link*> links = per_[endpoint].links;
  for (Link* l : links) deleteLink(l, endpoint);
  model_.removeEndpoint(endpoint);  // the indexes are built again on next use
  changed();
}

void LinkManager::replaceEndpoint(LinkEndpoint* from, LinkEndpoint* to, bool dropReplaced) {
  sync();
  if (from == to) return;
  // A link between from and to becomes a link from to to itself.
  for (Link* l : per_[from].links) {
    if (l->from == from) l->from = to;
    if (l->to == from) l->to = to;
  }
  // Links changed in place leave the lists alone, so touch bumps the revision and the next sync
  // rebuilds every index.
  model_.touch();
  if (dropReplaced) model_.removeEndpoint(from);
  sync();
  // A kept from has no links now, so cardinality 0 is announced.
  if (!dropReplaced) announce(from);
  announce(to);
  changed();
}

std::vector<Link*> LinkManager::linksOf(const LinkEndpoint& endpoint) {
  LinkEndpoint* found = findEndpoint(endpoint);
  if (!found) return {};
  return per_[found].links;
}

std::vector<Link*> LinkManager::linksOfEndpoint(const LinkEndpoint* modelEndpoint) {
  sync();
  // find, unlike operator[], adds no entry for an unknown endpoint.
  auto it = per_.find(modelEndpoint);
  return it == per_.end() ? std::vector<Link*>{} : it->second.links;
}

int LinkManager::cardinality(const LinkEndpoint& endpoint) {
  LinkEndpoint* found = findEndpoint(endpoint);
  return found ? per_[found].counts.cardinality() : 0;
}

EndpointCounts LinkManager::counts(const LinkEndpoint* modelEndpoint) {
  sync();
  auto it = per_.find(modelEndpoint);
  return it == per_.end() ? EndpointCounts{} : it->second.counts;
}

const std::vector<std::string>& LinkManager::linkNames() {
  sync();
  return names_;
}

std::vector<Link*> LinkManager::documentSaved(const std::string& file, std::int64_t time) {
  sync();
  std::vector<Link*> marked;
  for (const auto& e : model_.endpoints()) {
    // Only file endpoints with exactly the same file string count; buffer endpoints are never
    // marked here.
    if (!endpointInFile(*e) || e->file != file) continue;
    for (Link* l : per_[e.get()].links)
      if (!l->suspect && l->reviewed < time) {
        l->suspect = true;
        marked.push_back(l);
      }
  }
  if (!marked.empty()) changed();
  return marked;
}

void LinkManager::review(Link* link) {
  link->suspect = false;
  link->reviewed = linkClockNow();
  changed();
}

}  // namespace krv
