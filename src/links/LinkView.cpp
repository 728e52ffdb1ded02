/*
 * Turns the link model into the link window's rows. buildLinkView sorts the model's endpoints into
 * the given documents by file and puts the rest under "unconnected". For each endpoint,
 * addEndpoint adds a row at depth 1 and then its visible links at depth 2: first those leaving it
 * and then those arriving, or the other way round. linkShown decides which links the filter hides,
 * and endpointLabel names both ends.
 */
#include "links/LinkView.h"

#include <unordered_map>

#include "links/EndpointLineForm.h"

namespace krv {

std::string endpointLabel(const LinkEndpoint& e) {
  // find_last_of gives npos for a file with no '/'. npos + 1 wraps to 0, so the whole name is
  // kept.
  std::string where = endpointInFile(e) ? e.file.substr(e.file.find_last_of('/') + 1)
                                        : std::string("[unconnected]");
  return "\"" + e.text + "\" (" + e.type + ", " + where + ")";
}

namespace {

bool linkShown(const Link& l, const LinkFilter& filter) {
  if (filter.hiddenNames.count(l.name)) return false;
  // A link is hidden when its name is hidden, or when either end has a hidden type or lies in a
  // hidden document file.
  for (const LinkEndpoint* e : {l.from, l.to}) {
    if (filter.hiddenTypes.count(e->type)) return false;
    if (endpointInFile(*e) && filter.hiddenDocuments.count(e->file)) return false;
  }
  return true;
}

void addEndpoint(std::vector<LinkViewRow>& rows, LinkManager& manager, LinkEndpoint* e,
                 const LinkFilter& filter, const LinkViewOptions& options) {
  if (filter.hiddenTypes.count(e->type)) return;
  const std::vector<Link*> links = manager.linksOfEndpoint(e);
  // hideNotLinked looks at all of the endpoint's links, so an endpoint whose links are all
  // filtered out is still listed.
  if (filter.hideNotLinked && links.empty()) return;
  std::vector<Link*> shown;
  for (Link* l : links)
    if (linkShown(*l, filter)) shown.push_back(l);
  LinkViewRow row;
  row.kind = LinkViewRow::Kind::kEndpoint;
  row.depth = 1;
  row.endpoint = e;
  row.text = (e->objectReference.empty() ? "Endpoint: " : "Entity: ") + endpointLabel(*e);
  if (options.cardinality) row.text += " [" + std::to_string(manager.counts(e).cardinality()) + "]";
  const size_t hidden = links.size() - shown.size();
  if (options.notShownLinks && hidden > 0)
    row.text += ", not shown: (" + std::to_string(hidden) + ")";
  rows.push_back(std::move(row));
  for (bool forward : {!options.reverseFirst, options.reverseFirst}) {
    for (Link* l : shown) {
      // A link is leaving e when its from is e. A link from e to e is listed once, in the leaving
      // pass, with e as the far end.
      if ((l->from == e) != forward) continue;
      LinkViewRow link;
      link.kind = LinkViewRow::Kind::kLink;
      link.depth = 2;
      link.endpoint = e;
      link.link = l;
      link.other = forward ? l->to : l->from;
      link.text = std::string(l->suspect ? "! " : "") + (forward ? "-> " : "<- ") + l->name + ": " +
                  endpointLabel(*link.other);
      if (options.comment && !l->comment.empty()) {
        std::string comment = l->comment;
        for (char& ch : comment)
          if (ch == '\n') ch = ' ';
        link.text += " -- " + comment;
      }
      rows.push_back(std::move(link));
    }
  }
}

}  // namespace

std::vector<LinkViewRow> buildLinkView(LinkManager& manager,
                                       const std::vector<LinkViewDocument>& documents,
                                       const LinkFilter& filter, const LinkViewOptions& options) {
  std::unordered_map<std::string, std::vector<LinkEndpoint*>> byFile;
  std::vector<LinkEndpoint*> unconnected;
  std::unordered_map<std::string, bool> known;
  for (const LinkViewDocument& d : documents) known[d.file] = true;
  for (const auto& e : manager.model().endpoints()) {
    // An endpoint in a file that belongs to no listed document goes under "unconnected", along
    // with those in no file.
    if (endpointInFile(*e) && known.count(e->file))
      byFile[e->file].push_back(e.get());
    else
      unconnected.push_back(e.get());
  }
  std::vector<LinkViewRow> rows;
  auto group = [&](const std::string& title, const std::vector<LinkEndpoint*>& endpoints) {
    const size_t at = rows.size();
    rows.push_back({LinkViewRow::Kind::kDocument, 0, title, nullptr, nullptr, nullptr});
    for (LinkEndpoint* e : endpoints) addEndpoint(rows, manager, e, filter, options);
    if (rows.size() == at + 1) rows.pop_back();  // nothing of it shown
  };
  for (const LinkViewDocument& d : documents) {
    auto it = byFile.find(d.file);
    // The endpoints in a hidden document's file are not shown at all, not even under
    // "unconnected".
    if (it == byFile.end() || filter.hiddenDocuments.count(d.file)) continue;
    group(d.name + " (" + d.file.substr(d.file.find_last_of('/') + 1) + ")", it->second);
    byFile.erase(it);  // a file bound to two documents is listed once
  }
  if (!unconnected.empty()) group("unconnected", unconnected);
  return rows;
}

}  // namespace krv
