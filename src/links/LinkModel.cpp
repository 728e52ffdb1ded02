/*
 * Owns endpoints and links through unique_ptr, so the raw pointers handed out stay valid as the
 * lists grow; lookups and removals scan the lists in order, and every change to them raises
 * revision_.
 */
#include "links/LinkModel.h"

#include <cassert>

#include "links/EndpointLineForm.h"

namespace krv {

// Stricter than sameLinkEndpoint: the identifier always counts, and buffer endpoints must agree in
// bufferId and connected flag; their text is never compared.
bool sameEndpoint(const LinkEndpoint& a, const LinkEndpoint& b) {
  if (a.type != b.type || a.objectReference != b.objectReference || a.identifier != b.identifier)
    return false;
  bool aInFile = endpointInFile(a), bInFile = endpointInFile(b);
  if (aInFile != bInFile) return false;
  if (aInFile) return a.file == b.file;
  return a.connected == b.connected && a.bufferId == b.bufferId;
}

LinkEndpoint* LinkModel::addEndpoint(LinkEndpoint endpoint) {
  ++revision_;
  endpoints_.push_back(std::make_unique<LinkEndpoint>(std::move(endpoint)));
  return endpoints_.back().get();
}

Link* LinkModel::addLink(LinkEndpoint* from, LinkEndpoint* to, std::string name,
                         std::string comment) {
  assert(from && to && "a link joins two endpoints of the model");
  ++revision_;
  links_.push_back(std::make_unique<Link>(Link{from, to, std::move(name), std::move(comment)}));
  return links_.back().get();
}

LinkEndpoint* LinkModel::findSameEndpoint(const LinkEndpoint& endpoint) const {
  for (const auto& e : endpoints_)
    if (sameEndpoint(*e, endpoint)) return e.get();
  return nullptr;
}

// Numbers follow the current order: after removing the second of three endpoints, renumber gives 1
// and 2.
void LinkModel::renumber() {
  int n = 0;
  for (auto& e : endpoints_) e->number = ++n;
}

bool LinkModel::removeLink(const Link* link) {
  for (auto it = links_.begin(); it != links_.end(); ++it)
    if (it->get() == link) {
      links_.erase(it);
      // The revision rises only when something was removed, so a miss leaves indexes built over
      // the model current.
      ++revision_;
      return true;
    }
  return false;
}

bool LinkModel::removeEndpoint(const LinkEndpoint* endpoint) {
  for (auto it = endpoints_.begin(); it != endpoints_.end(); ++it)
    if (it->get() == endpoint) {
      endpoints_.erase(it);
      ++revision_;
      return true;
    }
  return false;
}

void LinkModel::clearContents() {
  ++revision_;
  links_.clear();
  endpoints_.clear();
}

void LinkModel::clear() {
  clearContents();
  path_.clear();
  local_ = {};
  readIncomplete_ = false;
}

}  // namespace krv
