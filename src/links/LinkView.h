// What the link window lists, without a display: the documents of the system with their
// endpoints and, under each endpoint, its links, as the filter and the options of the window
// choose. The window shows these rows; the choices live here so that they can be checked
// without one.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "links/LinkManager.h"

namespace krv {

// The filter of a link window ("Filter settings for"): what should be hidden.
struct LinkFilter {
  std::set<std::string> hiddenNames;      // link names
  std::set<std::string> hiddenDocuments;  // document files
  std::set<std::string> hiddenTypes;      // endpoint types ("SDL", "TEXT" ...)
  bool hideNotLinked = false;             // "Hide not linked endpoints"
  bool operator==(const LinkFilter&) const = default;
};

// Endpoint, link and window options.
struct LinkViewOptions {
  bool cardinality = true;    // the endpoint's cardinality after its text
  bool notShownLinks = true;  // ", not shown: (N)" for links the filter hides
  bool reverseFirst = false;  // links arriving at an endpoint before those leaving it
  bool comment = false;       // a link's comment after it
  bool toolBar = true;
  bool statusBar = true;
  bool operator==(const LinkViewOptions&) const = default;
};

// A document of the system as the window names it.
struct LinkViewDocument {
  std::string name;
  std::string file;  // full path
};

struct LinkViewRow {
  enum class Kind { kDocument, kEndpoint, kLink };
  Kind kind = Kind::kDocument;
  int depth = 0;
  std::string text;
  LinkEndpoint* endpoint = nullptr;  // the endpoint, or for a link row the endpoint it is under
  Link* link = nullptr;
  LinkEndpoint* other = nullptr;  // a link row's far endpoint
};

// The rows: each document that holds endpoints, in the order given, then "unconnected" for the
// endpoints in no document of the system (editor buffers, files outside it).
std::vector<LinkViewRow> buildLinkView(LinkManager& manager,
                                       const std::vector<LinkViewDocument>& documents,
                                       const LinkFilter& filter, const LinkViewOptions& options);

// How an endpoint is named in the window: its text, type and file, "[unconnected]" for one in no
// file.
std::string endpointLabel(const LinkEndpoint& endpoint);

}  // namespace krv
