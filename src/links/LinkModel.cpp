#include "links/LinkModel.h"

#include <cassert>

#include "links/EndpointLineForm.h"

namespace krv {

bool sameEndpoint(const LinkEndpoint& a, const LinkEndpoint& b) {
  if (a.type != b.type || a.objectReference != b.objectReference || a.identifier != b.identifier)
    return false;
  bool aInFile = endpointInFile(a), bInFile = endpointInFile(b);
  if (aInFile != bInFile) return false;
  if (aInFile) return a.file == b.file;
  return a.connected == b.connected && a.bufferId == b.bufferId;
}

LinkEndpoint* LinkModel::addEndpoint(LinkEndpoint endpoint) {
  endpoints_.push_back(std::make_unique<LinkEndpoint>(std::move(endpoint)));
  return endpoints_.back().get();
}

Link* LinkModel::addLink(LinkEndpoint* from, LinkEndpoint* to, std::string name,
                         std::string comment) {
  assert(from && to && "a link joins two endpoints of the model");
  links_.push_back(std::make_unique<Link>(Link{from, to, std::move(name), std::move(comment)}));
  return links_.back().get();
}

LinkEndpoint* LinkModel::findSameEndpoint(const LinkEndpoint& endpoint) const {
  for (const auto& e : endpoints_)
    if (sameEndpoint(*e, endpoint)) return e.get();
  return nullptr;
}

void LinkModel::renumber() {
  int n = 0;
  for (auto& e : endpoints_) e->number = ++n;
}

void LinkModel::clearContents() {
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
