/*
 * Compares the endpoints of a link model with the documents on disk and with each other.
 * checkEndpoints reads each document once into a map keyed by file, sorts endpoints into
 * missing-file or missing-in-file lists, then reports the document's endpoints that the model
 * cannot find. linkCheck and entityMatch both go over the model endpoints whose files lie in the
 * FROM set. linkCheck looks at each endpoint's links, while entityMatch looks each endpoint's text
 * up in an index of TO endpoints.
 */
#include "links/LinkChecks.h"

#include <sys/stat.h>

#include <cctype>
#include <map>
#include <unordered_map>

#include "diagram/LinkEndpointListReader.h"
#include "links/EndpointLineForm.h"
#include "links/QuotedText.h"

namespace krv {

namespace {

bool isText(const LinkEndpoint& e) { return e.type == "TEXT" || e.type == "WORD"; }

// Text endpoints match on identifier alone; all others match on type and object reference.
bool found(const LinkEndpoint& model, const std::vector<LinkEndpoint>& inDocument) {
  for (const LinkEndpoint& d : inDocument) {
    if (isText(model) ? d.identifier == model.identifier
                      : d.type == model.type && d.objectReference == model.objectReference)
      return true;
  }
  return false;
}

// Example: "  Start " and "START" both give the key "start". Inner white space is kept.
std::string matchKey(const std::string& text) {
  std::string key(trim(text));
  for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return key;
}

bool linkedTo(LinkManager& manager, LinkEndpoint* e, LinkEndpoint* other) {
  for (const Link* l : manager.linksOfEndpoint(e))
    if ((l->from == e && l->to == other) || (l->to == e && l->from == other)) return true;
  return false;
}

}  // namespace

EndpointCheckResult checkEndpoints(LinkManager& manager) {
  EndpointCheckResult result;
  // file -> what its document holds; empty optional when it could not be read.
  std::map<std::string, std::pair<bool, std::vector<LinkEndpoint>>> documents;
  for (const auto& own : manager.model().endpoints()) {
    LinkEndpoint* e = own.get();
    if (!endpointInFile(*e)) continue;
    auto it = documents.find(e->file);
    if (it == documents.end()) {
      std::pair<bool, std::vector<LinkEndpoint>> read{false, {}};
      struct stat st {};
      // When the file cannot be stat'ed, every endpoint in it counts as missingFile. When it
      // exists but reading fails, its list is emptied and each endpoint in it counts as
      // missingInFile.
      if (::stat(e->file.c_str(), &st) == 0) {
        std::string err;
        // The reader is chosen by the type of the first model endpoint met for this file, and the
        // result is shared with the file's later endpoints.
        read.first = isText(*e) ? readLinkEndpoints(7, 33, e->file, &read.second, &err)
                                : readLinkEndpoints(0, 1, e->file, &read.second, &err);
        if (!read.first) read.second.clear();
        read.first = true;  // the file is there
      }
      it = documents.emplace(e->file, std::move(read)).first;
    }
    if (!it->second.first)
      result.missingFile.push_back(e);
    else if (!found(*e, it->second.second))
      result.missingInFile.push_back(e);
  }
  // Endpoints read from a document are given its file and a connected state, so findEndpoint
  // compares them as it would model endpoints in that file.
  for (auto& [file, read] : documents)
    for (LinkEndpoint& d : read.second) {
      d.file = file;
      d.connected = true;
      d.bufferId = -1;
      if (isText(d) && d.type.empty()) d.type = "TEXT";
      if (!manager.findEndpoint(d)) result.unknown.push_back(d);
    }
  return result;
}

std::vector<LinkEndpoint*> linkCheck(LinkManager& manager, const std::set<std::string>& fromFiles,
                                     const std::set<std::string>& toFiles) {
  std::vector<LinkEndpoint*> unlinked;
  for (const auto& own : manager.model().endpoints()) {
    LinkEndpoint* e = own.get();
    if (!endpointInFile(*e) || !fromFiles.count(e->file)) continue;
    bool toGroup = false;
    // One link to any endpoint in a TO file is enough, whichever end of the link this endpoint is.
    for (const Link* l : manager.linksOfEndpoint(e)) {
      const LinkEndpoint* other = l->from == e ? l->to : l->from;
      toGroup = toGroup || (endpointInFile(*other) && toFiles.count(other->file));
    }
    if (!toGroup) unlinked.push_back(e);
  }
  return unlinked;
}

std::vector<std::pair<LinkEndpoint*, LinkEndpoint*>> entityMatch(
    LinkManager& manager, const std::set<std::string>& fromFiles,
    const std::set<std::string>& toFiles) {
  // TO endpoints indexed by matchKey, so each FROM endpoint costs one lookup.
  std::unordered_map<std::string, std::vector<LinkEndpoint*>> toByText;
  for (const auto& own : manager.model().endpoints())
    if (endpointInFile(*own) && toFiles.count(own->file))
      toByText[matchKey(own->text)].push_back(own.get());
  std::vector<std::pair<LinkEndpoint*, LinkEndpoint*>> pairs;
  for (const auto& own : manager.model().endpoints()) {
    LinkEndpoint* e = own.get();
    if (!endpointInFile(*e) || !fromFiles.count(e->file)) continue;
    auto it = toByText.find(matchKey(e->text));
    if (it == toByText.end()) continue;
    for (LinkEndpoint* other : it->second)
      if (other != e && !linkedTo(manager, e, other)) pairs.push_back({e, other});
  }
  return pairs;
}

}  // namespace krv
