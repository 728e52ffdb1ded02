// The link model of the open system: its endpoints, the directed links between them, the path
// of its link file and the local link file list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagram/LinkEndpoint.h"

namespace krv {

struct Link {
  LinkEndpoint* from = nullptr;  // owned by the model's endpoint list
  LinkEndpoint* to = nullptr;
  std::string name;
  std::string comment;  // may hold line breaks
  // When the link was made or last reviewed (nanoseconds since the epoch); a document of one of
  // its endpoints saved after that makes it suspect until it is reviewed again.
  std::int64_t reviewed = 0;
  bool suspect = false;
};

// When it has a name, the link file is written as "[LOCALLINKFILE]" and these lines.
struct LocalLinkFileList {
  std::string name;
  std::vector<std::string> lines;
};

// Endpoints that a merge takes for one: same type, same place (file of a saved document, else
// editor buffer), same object reference and same identifier.
bool sameEndpoint(const LinkEndpoint& a, const LinkEndpoint& b);

class LinkModel {
 public:
  const std::vector<std::unique_ptr<LinkEndpoint>>& endpoints() const { return endpoints_; }
  const std::vector<std::unique_ptr<Link>>& links() const { return links_; }

  LinkEndpoint* addEndpoint(LinkEndpoint endpoint);
  // from and to must be endpoints of this model.
  Link* addLink(LinkEndpoint* from, LinkEndpoint* to, std::string name, std::string comment);
  // Removes link from the model; false when it is not one of the model's.
  bool removeLink(const Link* link);
  // Removes endpoint, which no link may use any more; false when it is not the model's.
  bool removeEndpoint(const LinkEndpoint* endpoint);
  // The model's endpoint that sameEndpoint takes for endpoint; null when there is none.
  LinkEndpoint* findSameEndpoint(const LinkEndpoint& endpoint) const;
  // Gives each endpoint its position (from 1) as its number.
  void renumber();
  // Removes every endpoint and link (the path and the local list stay).
  void clearContents();
  void clear();

  // Rises with every change of the lists, and when touch() says an endpoint was changed in
  // place, so that indexes built over the model know when they are stale.
  std::uint64_t revision() const { return revision_; }
  void touch() { ++revision_; }

  const std::string& path() const { return path_; }
  void setPath(std::string path) { path_ = std::move(path); }
  LocalLinkFileList& localList() { return local_; }
  const LocalLinkFileList& localList() const { return local_; }
  // The file at path() was read with problems: the model holds less than the file, so the
  // file is never written from it.
  bool readIncomplete() const { return readIncomplete_; }
  void setReadIncomplete(bool incomplete) { readIncomplete_ = incomplete; }

 private:
  std::vector<std::unique_ptr<LinkEndpoint>> endpoints_;
  std::vector<std::unique_ptr<Link>> links_;
  std::string path_;
  LocalLinkFileList local_;
  bool readIncomplete_ = false;
  std::uint64_t revision_ = 0;
};

}  // namespace krv
