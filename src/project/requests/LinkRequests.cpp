/*
 * Serves the editors' link requests and notifications against one process-wide LinkManager over
 * the current system's link model. Endpoints and link texts in request bodies are parsed, made
 * absolute against the system's path base by endpointInSystem, and then looked up or added in the
 * manager. The manager's hooks call back here to map buffers to files, broadcast cardinality and
 * structure changes to the editors, and mark documents that carry endpoints. Each model change
 * reported through modelChanged flags the links as changed and tells the link window's listener.
 * installLinkRequests must run after the editor notifications, because it wraps the save handler
 * already in the table.
 */
#include "project/requests/LinkRequests.h"

#include <unistd.h>

#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>

#include "app/StringCatalog.h"
#include "comm/BodyCodec.h"
#include "comm/BrokerConnection.h"
#include "comm/CommandRunner.h"
#include "comm/MessageCatalog.h"
#include "links/EndpointLineForm.h"
#include "links/LinkReviews.h"
#include "links/LinkText.h"
#include "links/LinksSection.h"
#include "links/QuotedText.h"
#include "model/NodeOperations.h"
#include "model/SystemPaths.h"

namespace krv {
namespace {

// Message numbers of the link requests and notifications; the two without catalogue names are
// known only by number.
enum : long {
  kSESHOWENDPOINT = 3161,
  kSEMAKEENDPOINTPERMANENT = 4118,
  kSESHOWENDPOINTANCHOR = 4120,
  kSECREATEENDPOINTNOTIFY = 4009,
  kSEDELETEENDPOINTNOTIFY = 4010,
  kSEMODIFYENDPOINTNOTIFY = 4011,
  kSEMODIFYENDPOINTANCHORNOTIFY = 4015,
  kSELINKCARDINALITYNOTIFY = 5005,
  kSEENDPOINTCHANGESTRUCTURENOTIFY = 5006,
  kSECREATELINK = 5119,
  kSEDELETELINKS = 5120,
  kSEGETENDPOINTSTRUCTURE = 5121,
  kSEGETLINKCARDINALITY = 5122,
  kSEGETLINKS = 5123,
  kSEGETLINKNAMES = 5124,
  kTraverseEndpoint = 5132,  // no catalogue name
  kShowLinkWindow = 5133,    // no catalogue name
  kSECREATEMANYLINKS = 5145,
};

constexpr const char* kInvalidBuffer =
    "Invalid diagram buffer id.\nThe diagrams with the link endpoints must be connected in the "
    "Trellisor.";
constexpr const char* kNoLinks = "No links found in the Link Manager";

// Function-local statics, so the listener and opener exist before any setter runs; an empty
// function means none is set.
std::function<void()>& viewListener() {
  static std::function<void()> listener;
  return listener;
}
std::function<void()>& windowOpener() {
  static std::function<void()> opener;
  return opener;
}

ServiceReply bad(const std::string& reason) {
  return ServiceReply::failure("Bad parameters\n" + reason);
}

// A body is the text itself, or that text as one quoted string.
std::string bodyText(std::string_view body) {
  // A body "\"a b\"" yields a b. A quoted string followed by more text, or text not starting with
  // a quote, comes back trimmed as it is, quotes included.
  std::string_view t = trim(body);
  if (!t.empty() && t[0] == '"') {
    std::string out;
    size_t used = 0;
    if (readQuoted(t, &out, &used) && trim(t.substr(used)).empty()) return out;
  }
  return std::string(t);
}

bool readEndpoint(RequestContext& c, std::string_view body, LinkEndpoint* e, std::string* err) {
  std::string text = bodyText(body);
  // Checked before parsing, so a blank body gets its own reason rather than the parser's.
  if (trim(text).empty()) {
    *err = "missing endpoint";
    return false;
  }
  if (!parseEndpoint(text, e, err)) return false;
  *e = endpointInSystem(c, std::move(*e));
  return true;
}

// The endpoints of a notification: one in line form, or several each in parentheses.
bool readEndpoints(RequestContext& c, std::string_view body, std::vector<LinkEndpoint>* out) {
  std::string text = bodyText(body);
  std::string_view rest = trim(text);
  out->clear();
  std::string err;
  // A single endpoint is read whole. A body starting with "((" is taken as a run of parenthesised
  // groups, each parsed as one endpoint.
  if (rest.substr(0, 2) != "((") {
    LinkEndpoint e;
    if (!readEndpoint(c, rest, &e, &err)) return false;
    out->push_back(std::move(e));
    return true;
  }
  while (!rest.empty()) {
    std::string_view inner;
    size_t used = 0;
    LinkEndpoint e;
    // A group that fails to read or parse fails the whole notification; out keeps the endpoints
    // read before it.
    if (!readGroup(rest, &inner, &used) || !parseEndpoint(inner, &e, &err)) return false;
    out->push_back(endpointInSystem(c, std::move(e)));
    rest = trimLeft(rest.substr(used));
  }
  return true;
}

// Walks the tree until the first file node whose name sameFile matches against the path base; null
// when none does.
OFileNode* nodeOfFile(RequestContext& c, const std::string& file) {
  const std::string base = c.current.system().pathBase();
  OFileNode* found = nullptr;
  c.current.system().walk([&](KRVNode& n) {
    OFileNode* f = asFileNode(&n);
    if (f && !f->fileName().empty() && sameFile(f->fileName(), file, base)) found = f;
    return !found;
  });
  return found;
}

std::string fullFileOf(RequestContext& c, const OFileNode& node) {
  return endpointPaths(c.current.system()).full(node.fileName());
}

// Every change of the model: the link file is written with the next save, the window shows it.
void modelChanged(RequestContext& c) {
  c.current.linksChanged();
  // The listener is optional; with none set, only the system learns of the change.
  if (viewListener()) viewListener()();
}

void broadcast(long message, const std::string& body) {
  // Without a broker connection the notification is dropped.
  if (BrokerConnection* broker = BrokerConnection::instance())
    broker->broadcastMessage(static_cast<int>(message), body);
}

int documentPosition(RequestContext& c, const LinkEndpoint& e) {
  // The result is the document's index in documentsInOrder, the order endpointStructure numbers
  // documents in. It is -1 for an endpoint with no file, or for a file no document has.
  if (!endpointInFile(e)) return -1;
  std::vector<OFileNode*> docs = documentsInOrder(c.current.system());
  const std::string base = c.current.system().pathBase();
  for (size_t i = 0; i < docs.size(); ++i)
    if (!docs[i]->fileName().empty() && sameFile(docs[i]->fileName(), e.file, base))
      return static_cast<int>(i);
  return -1;
}

// "POSITION 0 0 ( NUMBER ENDPOINT )": the form the editors read endpoints of a document in.
std::string structureEntry(int position, int number, const LinkEndpoint& e) {
  // Position 2 and number 5 give "2 0 0 ( 5 " followed by the formatted endpoint and " )".
  return std::to_string(position) + " 0 0 ( " + std::to_string(number) + " " + formatEndpoint(e) +
         " )";
}

bool saveReviews(RequestContext& c) {
  std::string err;
  return saveLinkReviews(c.current.links(), endpointPaths(c.current.system()), &err);
}

// A text endpoint linked from marks its document as one that carries endpoints.
void markCarrier(RequestContext& c, const LinkEndpoint& e) {
  // Only text endpoints in a file count; an endpoint with an object reference, or one in a buffer,
  // leaves its document alone.
  if (!e.objectReference.empty() || !endpointInFile(e)) return;
  OFileNode* node = nodeOfFile(c, e.file);
  // setModified only runs when the flag actually changes, so further links at a marked document
  // don't mark the system modified again.
  if (node && !node->carriesEndpoints()) {
    node->setCarriesEndpoints(true);
    c.current.setModified(true);
  }
}

bool createLinks(RequestContext& c, std::vector<LinkText>& links) {
  LinkManager& m = linkManager();
  for (LinkText& l : links) {
    // Both ends are made absolute before lookup, so one file named relatively and absolutely gives
    // one endpoint.
    l.from = endpointInSystem(c, std::move(l.from));
    l.to = endpointInSystem(c, std::move(l.to));
    markCarrier(c, l.from);
    markCarrier(c, l.to);
    m.addLink(m.getOrAddEndpoint(l.from), m.getOrAddEndpoint(l.to), l.name, l.comment);
  }
  // Always true; the callers ignore the result.
  return true;
}

ServiceReply createLink(RequestContext& c, const ServiceRequest& r) {
  // Refused with the guard's text while files may not be touched; the same holds for creating many
  // links and for deleting.
  std::string refusal = c.current.guard().refusal(Touches::kFiles);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  std::string text = bodyText(r.body), err;
  std::vector<LinkText> links(1);
  size_t used = 0;
  if (!parseLinkText(text, &links[0], &used, &err)) return bad(err);
  // Exactly one link: text after the parsed link is refused, while SECREATEMANYLINKS reads a list.
  if (!trim(std::string_view(text).substr(used)).empty()) return bad("text after the link");
  createLinks(c, links);
  return ServiceReply::ok();
}

ServiceReply createManyLinks(RequestContext& c, const RequestParams& p) {
  std::string refusal = c.current.guard().refusal(Touches::kFiles);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  std::vector<LinkText> links;
  std::string err;
  if (!parseLinkList(p.text(0), &links, &err)) return bad(err);
  createLinks(c, links);
  return ServiceReply::ok();
}

ServiceReply deleteLinks(RequestContext& c, const RequestParams& p) {
  std::string refusal = c.current.guard().refusal(Touches::kFiles);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  std::vector<LinkText> links;
  std::string err;
  if (!parseLinkList(p.text(0), &links, &err)) return bad(err);
  LinkManager& m = linkManager();
  // Links are looked up by both ends and name. One not found is skipped, so the reply is OK even
  // when nothing was deleted.
  for (LinkText& l : links)
    if (Link* found = m.findLink(endpointInSystem(c, l.from), endpointInSystem(c, l.to), l.name))
      m.deleteLink(found);
  return ServiceReply::ok();
}

ServiceReply cardinality(RequestContext& c, const ServiceRequest& r) {
  LinkEndpoint e;
  std::string err;
  if (!readEndpoint(c, r.body, &e, &err)) return bad(err);
  return ServiceReply::ok().add(linkManager().cardinality(e));
}

ServiceReply getLinks(RequestContext& c, const ServiceRequest& r) {
  LinkEndpoint e;
  std::string err;
  if (!readEndpoint(c, r.body, &e, &err)) return bad(err);
  std::vector<Link*> links = linkManager().linksOf(e);
  ServiceReply reply = ServiceReply::ok();
  // The count comes first, then one formatted link text per link, so the reader knows how many
  // strings follow.
  reply.add(static_cast<long long>(links.size()));
  for (const Link* l : links) reply.add(formatLinkText(*l->from, *l->to, l->name, l->comment));
  return reply;
}

ServiceReply linkNames(RequestContext&, const RequestParams&) {
  return ServiceReply::ok().addList(linkManager().linkNames());
}

// One entry per document that carries endpoints, in tree order: its position, then each of its
// endpoints with its number in the model.
ServiceReply endpointStructure(RequestContext& c, const RequestParams&) {
  const LinkModel& model = c.current.links();
  std::vector<OFileNode*> docs = documentsInOrder(c.current.system());
  // Endpoints are numbered from 1 in model order, and every endpoint counts, including those
  // without a file. Only endpoints in a file are grouped, under their file as the model stores it,
  // which fullFileOf must reproduce.
  std::unordered_map<std::string, std::vector<std::pair<int, const LinkEndpoint*>>> byFile;
  int number = 0;
  for (const auto& e : model.endpoints()) {
    ++number;
    if (endpointInFile(*e)) byFile[e->file].push_back({number, e.get()});
  }
  std::vector<std::string> entries;
  for (size_t i = 0; i < docs.size(); ++i) {
    if (docs[i]->fileName().empty()) continue;
    auto it = byFile.find(fullFileOf(c, *docs[i]));
    // A document is listed when it has endpoints in the model or is flagged as carrying them. A
    // document at index 3 with endpoints 2 and 7 gives "3 ( 2 E2 ) ( 7 E7 )"; with none, just "3".
    // Indexes count skipped documents too.
    if (it == byFile.end() && !docs[i]->carriesEndpoints()) continue;
    std::string entry = std::to_string(i);
    if (it != byFile.end())
      for (const auto& [n, e] : it->second)
        entry += " ( " + std::to_string(n) + " " + formatEndpoint(*e) + " )";
    entries.push_back(std::move(entry));
  }
  return ServiceReply::ok().addList(entries);
}

ServiceReply showEndpointRequest(RequestContext& c, const ServiceRequest& r) {
  LinkEndpoint e;
  std::string err;
  if (!readEndpoint(c, r.body, &e, &err)) return bad(err);
  if (!showEndpoint(c, e, &err)) return ServiceReply::failure(err);
  return ServiceReply::ok();
}

// The endpoints of an editor buffer become endpoints of the buffer's file.
ServiceReply makePermanent(RequestContext& c, const ServiceRequest& r) {
  LinkEndpoint e;
  std::string err;
  if (!readEndpoint(c, r.body, &e, &err)) return bad(err);
  // An endpoint already in a file is left as it is.
  if (endpointInFile(e)) return ServiceReply::ok();
  std::vector<OFileNode*> nodes;
  // The buffer must map to exactly one node with a file; a bufferId of 0 or less gives no nodes
  // and so the invalid-buffer reply.
  if (e.bufferId > 0) nodes = c.buffers.nodesOf(e.bufferId);
  if (nodes.size() != 1 || nodes.front()->fileName().empty())
    return ServiceReply::failure(kInvalidBuffer);
  const std::string file = fullFileOf(c, *nodes.front());
  LinkManager& m = linkManager();
  // Collected before any is changed, so the loop below doesn't alter the list it walks.
  std::vector<LinkEndpoint*> moved;
  for (const auto& own : m.model().endpoints())
    if (!endpointInFile(*own) && own->bufferId == e.bufferId) moved.push_back(own.get());
  for (LinkEndpoint* own : moved) {
    LinkEndpoint permanent = *own;
    permanent.file = file;
    permanent.connected = true;
    permanent.bufferId = -1;
    // When the file already holds an equal endpoint, the buffer endpoint is merged into it.
    // Otherwise it becomes the file endpoint in place.
    if (LinkEndpoint* existing = m.findEndpoint(permanent)) {
      m.replaceEndpoint(own, existing, true);
    } else {
      *own = permanent;
      m.endpointChanged();
    }
  }
  // One notice for the whole move, and none when the buffer had no endpoints.
  if (!moved.empty()) modelChanged(c);
  return ServiceReply::ok();
}

std::string endpointLabel(const LinkEndpoint& e) {
  // A file endpoint gives "text (type, /path)"; a buffer endpoint gives "text (type,
  // [unconnected])".
  std::string where = endpointInFile(e) ? e.file : std::string("[unconnected]");
  return e.text + " (" + e.type + ", " + where + ")";
}

// Follows a link of the endpoint: the far endpoint of the only link, or of the one the user picks.
ServiceReply traverse(RequestContext& c, const RequestParams& p) {
  LinkEndpoint e;
  std::string err;
  if (!readEndpoint(c, p.text(0), &e, &err)) return bad(err);
  LinkManager& m = linkManager();
  LinkEndpoint* own = m.findEndpoint(e);
  std::vector<Link*> links = m.linksOf(e);
  if (links.empty()) return ServiceReply::failure(kNoLinks);
  size_t chosen = 0;
  if (links.size() > 1) {
    Form form;
    form.title = "Traverse";
    FormField list;
    list.kind = FormField::Kind::kChoice;
    list.label = "Select a link to traverse:";
    for (const Link* l : links) {
      // Each choice shows the far end of a link, with " to " when this endpoint is the link's
      // source and " From " otherwise.
      const LinkEndpoint* other = l->from == own ? l->to : l->from;
      list.choices.push_back(l->name + (l->from == own ? " to " : " From ") +
                             endpointLabel(*other));
    }
    form.fields.push_back(std::move(list));
    form.buttons = {"OK", "Cancel"};
    int button = 0;
    std::optional<Form> answer = c.ui().fillForm(form, &button);
    // No answer from the form ends the request with OK and nothing shown.
    if (!answer) return ServiceReply::ok();
    // The dialog ran the event loop: other requests may have changed the links meanwhile.
    own = m.findEndpoint(e);
    links = m.linksOf(e);
    chosen = static_cast<size_t>(answer->fields.front().chosen);
    // The chosen index is checked against the fresh list, so a link removed while the dialog was
    // open can't be indexed past its end.
    if (!own || chosen >= links.size()) return ServiceReply::ok();
  }
  const Link* l = links[chosen];
  // Copied, so showing it doesn't depend on the link staying in the model.
  const LinkEndpoint far = l->from == own ? *l->to : *l->from;
  if (!showEndpoint(c, far, &err))
    return ServiceReply::failure(err + (err.empty() ? "" : "\n") + "Could not traverse endpoint");
  return ServiceReply::ok();
}

ServiceReply showLinkWindow(RequestContext&, const RequestParams&) {
  (void)openLinkWindow();
  return ServiceReply::ok();
}

// The programs an outside tool offers for its endpoints: the directories of LINKMANAGER_SERVICES
// (separated by ":") hold them; only an executable regular file counts.
std::string findServiceProgram(const std::string& name) {
  const char* dirs = std::getenv("LINKMANAGER_SERVICES");
  if (!dirs) return {};
  std::string_view rest = dirs;
  while (!rest.empty()) {
    // "/a::/b" tries /a/name, skips the empty middle entry, then tries /b/name; the first
    // executable regular file wins.
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // The last entry has no colon: rest becomes empty and the loop ends after it.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::string path = dir + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
      return path;
  }
  return {};
}

}  // namespace

LinkManager& linkManager() {
  // Built on first use over the current system's link model and kept for the process.
  static LinkManager manager(CurrentSystem::instance().links());
  return manager;
}

void setLinkViewListener(std::function<void()> listener) { viewListener() = std::move(listener); }
void setLinkWindowOpener(std::function<void()> opener) { windowOpener() = std::move(opener); }

bool openLinkWindow() {
  if (!windowOpener()) return false;
  windowOpener()();
  return true;
}

LinkEndpoint endpointInSystem(RequestContext& c, LinkEndpoint endpoint) {
  // Files beginning with '$', and endpoints with no file, are left unchanged; other files are made
  // absolute against the path base.
  if (endpointInFile(endpoint) && endpoint.file[0] != '$')
    endpoint.file = makeAbsolute(endpoint.file, c.current.system().pathBase());
  return endpoint;
}

bool showEndpoint(RequestContext& c, const LinkEndpoint& e, std::string* err) {
  err->clear();
  // WORD endpoints never go to an editor; an outside program shows them.
  if (e.type == "WORD") {
    const std::string program = findServiceProgram("ShowEndpointAnchor");
    if (program.empty()) {
      *err = formatMessage(0, "Could not find the related ShowEndpointAnchor executable");
      return false;
    }
    // The endpoint goes over as one argument, never through a shell.
    std::string why;
    // Started detached, so success means only that the program could be run.
    if (!spawnDetached({program, formatEndpoint(e)}, &why)) {
      *err = formatMessage(0, "Could not execute command\n%1\n%2", {program, why});
      return false;
    }
    return true;
  }
  int buffer = 0;
  if (endpointInFile(e)) {
    OFileNode* node = nodeOfFile(c, e.file);
    // An open buffer of the document is preferred; without one, the editor is started on the file.
    if (node) buffer = c.buffers.bufferOf(*node);
    if (!buffer) {
      if (!node && ::access(e.file.c_str(), R_OK) != 0) return false;  // nothing to show
      int type = 0;
      // Only a document in the tree picks an editor type; a readable file outside the tree still
      // ends with false and an empty err.
      if (node) {
        switch (node->kind()) {
          case NodeKind::kDiagram:
            type = 6000;
            break;
          case NodeKind::kMSC:
            type = 7000;
            break;
          case NodeKind::kOText:
            type = 38000;
            break;
          default:
            type = 35000;
            break;
        }
      }
      // Starting the editor counts as shown; the anchor is not asked for in this case.
      if (!type || !c.startEditor || !c.startEditor(type, e.file, err)) return false;
      return true;
    }
  } else {
    // A buffer endpoint names its buffer directly.
    buffer = e.bufferId;
  }
  const EditorBuffers::Buffer* b = buffer > 0 ? c.buffers.find(buffer) : nullptr;
  if (!b) return false;
  // SESHOW goes first. The anchor is asked for only when the endpoint has an object reference, and
  // only after SESHOW succeeded.
  if (!c.callTool || !c.callTool(b->editor, kSESHOW, BodyWriter().add(buffer).str(), err))
    return false;
  if (!e.objectReference.empty() &&
      !c.callTool(b->editor, kSESHOWENDPOINTANCHOR,
                  BodyWriter().add(buffer).add(formatEndpoint(e)).str(), err))
    return false;
  return true;
}

void installLinkRequests(ServiceRequestTable& table, RequestContext& context) {
  RequestContext& c = context;
  LinkManager& m = linkManager();
  // Only a buffer that maps to exactly one node with a file has a file for the manager.
  m.hooks().bufferFile = [&c](int buffer) -> std::optional<std::string> {
    std::vector<OFileNode*> nodes = c.buffers.nodesOf(buffer);
    if (nodes.size() != 1 || nodes.front()->fileName().empty()) return std::nullopt;
    return fullFileOf(c, *nodes.front());
  };
  // The count of an endpoint with an object reference is broadcast to the editors. A text endpoint
  // that has links marks its document instead, and a count of zero changes nothing.
  m.hooks().cardinalityChanged = [&c](const LinkEndpoint& e, int count) {
    if (!e.objectReference.empty()) {
      broadcast(kSELINKCARDINALITYNOTIFY, BodyWriter().add(formatEndpoint(e)).add(count).str());
    } else if (count > 0) {
      markCarrier(c, e);
    }
  };
  m.hooks().endpointAdded = [&c](const LinkEndpoint& e) {
    // The number sent is the model's endpoint count when the hook runs.
    const int number = static_cast<int>(c.current.links().endpoints().size());
    broadcast(kSEENDPOINTCHANGESTRUCTURENOTIFY,
              BodyWriter().addList({structureEntry(documentPosition(c, e), number, e)}).str());
  };
  m.hooks().changed = [&c] { modelChanged(c); };

  // Registers handlers that read the body themselves; the flag is whether a request may be served
  // while busy, true here only for the two queries.
  auto raw = [&c, &table](long number, bool busy,
                          ServiceReply (*handler)(RequestContext&, const ServiceRequest&)) {
    table.add({static_cast<int>(number), busy,
               [&c, handler](const ServiceRequest& r) { return handler(c, r); }});
  };
  raw(kSECREATELINK, false, createLink);
  raw(kSEGETLINKCARDINALITY, true, cardinality);
  raw(kSEGETLINKS, true, getLinks);
  raw(kSESHOWENDPOINT, false, showEndpointRequest);
  raw(kSEMAKEENDPOINTPERMANENT, false, makePermanent);
  // Requests whose parameters installLayouts decodes by the layout string before the handler sees
  // them.
  static constexpr RequestLayout kLayouts[] = {
      {kSECREATEMANYLINKS, "s", false, createManyLinks},
      {kSEDELETELINKS, "s", false, deleteLinks},
      {kSEGETLINKNAMES, "", true, linkNames},
      {kSEGETENDPOINTSTRUCTURE, "", true, endpointStructure},
      {kTraverseEndpoint, "s", false, traverse},
      {kShowLinkWindow, "", false, showLinkWindow},
  };
  installLayouts(table, context, kLayouts);

  // The editors tell of endpoints they placed, removed and changed.
  auto endpoints = [&c, &table](long number,
                                void (*act)(RequestContext&, std::vector<LinkEndpoint>&)) {
    // A notification that doesn't parse, or names no endpoint, is ignored; notifications get no
    // reply.
    table.addNotification(static_cast<int>(number), [&c, act](const ServiceRequest& n) {
      std::vector<LinkEndpoint> list;
      if (readEndpoints(c, n.body, &list) && !list.empty()) act(c, list);
    });
  };
  endpoints(kSECREATEENDPOINTNOTIFY, [](RequestContext&, std::vector<LinkEndpoint>& list) {
    for (LinkEndpoint& e : list) linkManager().getOrAddEndpoint(e);
  });
  endpoints(kSEDELETEENDPOINTNOTIFY, [](RequestContext&, std::vector<LinkEndpoint>& list) {
    for (LinkEndpoint& e : list)
      if (LinkEndpoint* own = linkManager().findEndpoint(e)) linkManager().deleteEndpoint(own);
  });
  endpoints(kSEMODIFYENDPOINTNOTIFY, [](RequestContext& ctx, std::vector<LinkEndpoint>& list) {
    for (LinkEndpoint& e : list)
      if (LinkEndpoint* own = linkManager().findEndpoint(e)) {
        // Only text and identifier are taken from the notice; the endpoint keeps its place and
        // links.
        own->text = e.text;
        own->identifier = e.identifier;
        linkManager().endpointChanged();
        modelChanged(ctx);
      }
  });
  // The anchor moved: the old endpoint, then the new one.
  endpoints(kSEMODIFYENDPOINTANCHORNOTIFY, [](RequestContext& ctx, std::vector<LinkEndpoint>& l) {
    // Anything other than exactly the old and the new endpoint is ignored.
    if (l.size() != 2) return;
    LinkManager& lm = linkManager();
    LinkEndpoint* own = lm.findEndpoint(l[0]);
    if (!own) return;
    // When the new place already holds another endpoint, the old one is merged into it. Otherwise
    // the old one takes the new values but keeps its number.
    if (LinkEndpoint* existing = lm.findEndpoint(l[1]); existing && existing != own) {
      lm.replaceEndpoint(own, existing, true);
    } else {
      LinkEndpoint moved = l[1];
      moved.number = own->number;
      *own = moved;
      lm.endpointChanged();
      modelChanged(ctx);
    }
  });

  // A document saved after a link at it was made or reviewed leaves the link suspect.
  NotificationHandler before;
  // The handler already installed is kept and run first, so the earlier save handling still
  // happens on each save.
  if (const NotificationHandler* h = table.findNotification(static_cast<int>(kSESAVENOTIFY)))
    before = *h;
  table.addNotification(static_cast<int>(kSESAVENOTIFY), [&c, before](const ServiceRequest& n) {
    if (before) before(n);
    RequestParams p;
    std::string reason;
    // Only the file, the second parameter of the save layout, is used; a body that doesn't decode
    // is ignored.
    if (!decodeParameters(EditorBuffers::kSaveLayout, n.body, &p, &reason)) return;
    std::string file = p.text(1);
    if (file.empty()) return;
    file = makeAbsolute(file, c.current.system().pathBase());
    // Reviews are written only when documentSaved reports something for the file; a failed write
    // is not reported.
    if (!linkManager().documentSaved(file, linkClockNow()).empty()) (void)saveReviews(c);
  });
}

}  // namespace krv
