// The operations that change the link model and the questions asked of it: finding an
// endpoint by the rule the editors rely on, adding and deleting links with each endpoint's in
// and out counts, the links of an endpoint, its cardinality and the names used so far.
//
// Endpoints are looked up through hash indexes over the model, and each endpoint keeps its
// links and counts, so cardinality and the links of an endpoint cost the same for ten links or a
// hundred thousand. The indexes follow the model's revision: whatever else changed the model
// (reading a link file, opening another system) makes them build themselves again on next use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "links/LinkModel.h"

namespace krv {

// Two endpoints are one for the link manager when their types and object references are equal
// and they lie in the same file, or, both in editor buffers, in the same buffer or failing that
// with the same text. The identifier tells endpoints apart only where there is no object
// reference (text documents), since there the identifier is what the anchor carries.
bool sameLinkEndpoint(const LinkEndpoint& a, const LinkEndpoint& b);

struct EndpointCounts {
  int out = 0;
  int in = 0;
  int cardinality() const { return out + in; }
};

class LinkManager {
 public:
  explicit LinkManager(LinkModel& model) : model_(model) {}
  LinkManager(const LinkManager&) = delete;
  LinkManager& operator=(const LinkManager&) = delete;

  // Who hears of the changes; any of them may be left empty.
  struct Hooks {
    // The file of the document connected to an editor buffer, when it has one.
    std::function<std::optional<std::string>(int buffer)> bufferFile;
    // An endpoint's cardinality changed.
    std::function<void(const LinkEndpoint& endpoint, int cardinality)> cardinalityChanged;
    // A new endpoint joined the model.
    std::function<void(const LinkEndpoint& endpoint)> endpointAdded;
    // Links or endpoints came or went, or a link's state changed (a window shows the model).
    std::function<void()> changed;
  };
  Hooks& hooks() { return hooks_; }

  LinkModel& model() { return model_; }

  // The model's endpoint that is one with endpoint (the first in model order); null if none.
  LinkEndpoint* findEndpoint(const LinkEndpoint& endpoint);
  // An endpoint of an editor buffer first takes the file of the buffer's document when it has
  // one; then the model's endpoint that is one with it, or a new one added to the model.
  LinkEndpoint* getOrAddEndpoint(LinkEndpoint endpoint);
  // from and to must be the model's. The link counts as made now.
  Link* addLink(LinkEndpoint* from, LinkEndpoint* to, std::string name, std::string comment);
  // Deletes link, a link of the model; the new cardinalities are announced except leaveOut's.
  void deleteLink(const Link* link, const LinkEndpoint* leaveOut = nullptr);
  // The first model link with that name (case-sensitive) whose endpoints are one with from and to.
  Link* findLink(const LinkEndpoint& from, const LinkEndpoint& to, std::string_view name);
  // Deletes the endpoint and every link at it.
  void deleteEndpoint(LinkEndpoint* endpoint);
  // Moves every link at from over to to (both the model's), then drops from when asked.
  void replaceEndpoint(LinkEndpoint* from, LinkEndpoint* to, bool dropReplaced);
  // endpoint was changed in place (its text, its file): the indexes follow.
  void endpointChanged() { model_.touch(); }

  // The links that start or end at the model's endpoint that is one with endpoint, in model order.
  std::vector<Link*> linksOf(const LinkEndpoint& endpoint);
  int cardinality(const LinkEndpoint& endpoint);
  // The links at one of the model's endpoints, in model order.
  std::vector<Link*> linksOfEndpoint(const LinkEndpoint* modelEndpoint);
  // The counts of one of the model's endpoints.
  EndpointCounts counts(const LinkEndpoint* modelEndpoint);
  // Every link name used so far, each once, in the order of first use.
  const std::vector<std::string>& linkNames();

  // Suspect links: a document of file was saved at time (nanoseconds since the epoch), so
  // every link with an endpoint in it that was made or reviewed before becomes suspect. The
  // links that changed state.
  std::vector<Link*> documentSaved(const std::string& file, std::int64_t time);
  // The link is looked at again: no longer suspect, reviewed now.
  void review(Link* link);

 private:
  struct PerEndpoint {
    EndpointCounts counts;
    std::vector<Link*> links;  // in model order
  };
  void sync();
  void index(LinkEndpoint* endpoint);
  void indexLink(Link* link);
  void noteName(const std::string& name);
  void announce(const LinkEndpoint* endpoint);
  void changed();

  LinkModel& model_;
  Hooks hooks_;
  std::uint64_t seen_ = ~std::uint64_t{0};
  std::unordered_map<std::string, LinkEndpoint*> byPlace_;  // type, object, file or buffer
  std::unordered_map<std::string, LinkEndpoint*> byText_;   // buffer endpoints: type, object, text
  std::unordered_map<const LinkEndpoint*, PerEndpoint> per_;
  std::vector<std::string> names_;
  std::unordered_set<std::string> nameSet_;
};

// Nanoseconds since the epoch, now.
std::int64_t linkClockNow();

}  // namespace krv
