#include "project/requests/BufferRequests.h"

#include <unistd.h>

#include <cstdint>
#include <optional>

#include "comm/BodyCodec.h"
#include "comm/BrokerConnection.h"
#include "comm/KWTool.h"
#include "comm/MessageCatalog.h"
#include "model/NodeOperations.h"
#include "model/SystemPaths.h"

namespace krv {
namespace {

constexpr const char* kUnknownBuffer = "Unknown buffer id";
constexpr const char* kNotRecognized = "Trellisor does not recognize editor buffer";
constexpr const char* kMultiple =
    "Editor buffer is connected to multiple\ndiagrams in the diagram structure";

// The one node of a buffer; the reply to send instead when there is none or more than one.
struct Lookup {
  OFileNode* node = nullptr;
  std::optional<ServiceReply> refusal;
};

Lookup lookUp(RequestContext& c, long long buffer, const char* unknownText) {
  Lookup l;
  std::vector<OFileNode*> nodes;
  if (buffer > 0 && buffer <= INT32_MAX) nodes = c.buffers.nodesOf(static_cast<int>(buffer));
  if (nodes.empty())
    l.refusal = ServiceReply::failure(unknownText);
  else if (nodes.size() > 1)
    l.refusal = ServiceReply::failure(kMultiple);
  else
    l.node = nodes.front();
  return l;
}

// Whether the buffer's document has a file, its type code and its name.
ServiceReply getConnection(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), kNotRecognized);
  if (l.refusal) return *l.refusal;
  return ServiceReply::ok()
      .addBool(!l.node->fileName().empty())
      .add(l.node->typeCode())
      .add(l.node->name());
}

// The diagram whose reference symbol the buffer's diagram stands for: the nearest ancestor
// that is an SDL diagram.
ServiceReply getConnectionUp(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), kNotRecognized);
  if (l.refusal) return *l.refusal;
  KRVNode* up = l.node->parentNode();
  if (!up || up->kind() != NodeKind::kDiagram)
    return ServiceReply::failure("No referencing diagram exists in Trellisor");
  return ServiceReply::ok().add(up->typeCode()).add(up->name());
}

// Connects a known buffer to the diagram node of that type and name.
ServiceReply connectDiagram(RequestContext& c, const RequestParams& p) {
  long long buffer = p.integer(0);
  if (buffer <= 0 || buffer > INT32_MAX || !c.buffers.find(static_cast<int>(buffer)))
    return ServiceReply::failure(kNotRecognized);
  KRVNode* found = nullptr;
  c.current.system().walk([&](KRVNode& n) {
    if (n.type() == p.integer(1) && n.name() == p.text(2)) found = &n;
    return !found;
  });
  if (!found) return ServiceReply::failure("Referenced diagram not found in trellisor");
  OFileNode* node = asFileNode(found);
  if (!node || found->kind() != NodeKind::kDiagram)
    return ServiceReply::failure("Referenced trellisor node is not a diagram node");
  if (node->openDocument())
    return ServiceReply::failure("Diagram is already connected in trellisor");
  c.buffers.connect(static_cast<int>(buffer), *node);
  return ServiceReply::ok();
}

// Heading data: type, virtuality, depth below its root and the number of page rows, then the
// names of the enclosing diagrams from the root down, separated by "/".
ServiceReply requestHeading(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, static_cast<long long>(p.natural(0)), kUnknownBuffer);
  if (l.refusal) return *l.refusal;
  unsigned long long pages = 0;
  for (size_t i = 0; i < l.node->childCount(); ++i)
    pages += l.node->child(i)->kind() == NodeKind::kPage ? 1 : 0;
  std::string qualifier;
  for (KRVNode* up = l.node->parentNode(); up; up = up->parentNode())
    if (up->kind() == NodeKind::kDiagram)
      qualifier = up->name() + (qualifier.empty() ? "" : "/") + qualifier;
  return ServiceReply::ok()
      .add(l.node->type())
      .add(l.node->virtuality())
      .add(l.node->depth())
      .add(static_cast<long long>(pages))
      .add(qualifier);
}

// True when the document has no file in the system: an editor that quits must save it to a
// file of its own choosing first.
ServiceReply moveIfQuit(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), kUnknownBuffer);
  if (l.refusal) return *l.refusal;
  return ServiceReply::ok().addBool(l.node->fileName().empty());
}

// The documents the buffer's document is linked to, as "direction type name" each.
ServiceReply assocList(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), "Could not find buffer");
  if (l.refusal) return *l.refusal;
  std::vector<std::string> items;
  if (l.node->hasLinks())
    for (const auto& link : l.node->links())
      if (link->target())
        items.push_back(std::to_string(link->direction()) + " " +
                        std::to_string(link->target()->type()) + " " + link->target()->name());
  return ServiceReply::ok().addList(items);
}

// The executable that runs the buffer's test suite linked with the generated system: the make
// options name it, the one for the application kernel first; a relative path is taken from the
// target directory, where make puts what it builds.
ServiceReply ttcnLinkExecutable(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), "Could not find buffer");
  if (l.refusal) return *l.refusal;
  const MakeOptions& make = c.current.options().make;
  std::string file = !make.VXEATTCNLINK.empty() ? make.VXEATTCNLINK : make.VXETTCNLINK;
  if (file.empty()) return ServiceReply::failure("File does not exist");
  if (file[0] == '$') file = expandDollarPath(file);
  file = makeAbsolute(file, c.current.options().directories.absoluteTarget());
  if (::access(file.c_str(), F_OK) != 0) return ServiceReply::failure("File does not exist");
  return ServiceReply::ok().add(file);
}

// Whether the document has ignore values (a ".filtered" file beside it), and that file.
ServiceReply ignoreValues(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), kUnknownBuffer);
  if (l.refusal) return *l.refusal;
  std::string file = fileNameForDisplay(*l.node, true);
  if (file == kUnconnected) return ServiceReply::ok().addBool(false).add("");
  file += ".filtered";
  return ServiceReply::ok().addBool(::access(file.c_str(), R_OK) == 0).add(file);
}

// The group file that holds the node, when the nearest group is found among its ancestors.
const GroupRecord* groupOf(const KRVNode& node) {
  for (const KRVNode* n = &node; n; n = n->parentNode())
    if (n->group()) return n->group();
  return nullptr;
}

ServiceReply groupEditable(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), kUnknownBuffer);
  if (l.refusal) return *l.refusal;
  const GroupRecord* g = groupOf(*l.node);
  bool editable = !g || (!g->incomplete && (::access(g->path.c_str(), W_OK) == 0 ||
                                            ::access(g->path.c_str(), F_OK) != 0));
  return ServiceReply::ok().addBool(editable && c.current.guard().refusal(Touches::kFiles).empty());
}

ServiceReply groupFilePath(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), kUnknownBuffer);
  if (l.refusal) return *l.refusal;
  const GroupRecord* g = groupOf(*l.node);
  if (!g) return ServiceReply::failure("No groupfile for this node.");
  return ServiceReply::ok().add(g->path);
}

// The editor reads its file again: the node's edits are gone and its file state is the file's.
ServiceReply revertNode(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), kUnknownBuffer);
  if (l.refusal) return *l.refusal;
  std::string file = fileNameForDisplay(*l.node, true);
  if (file == kUnconnected || ::access(file.c_str(), R_OK) != 0)
    return ServiceReply::failure("File not readable");
  c.buffers.setModified(static_cast<int>(p.integer(0)), false);
  c.buffers.saved(static_cast<int>(p.integer(0)), "");
  return ServiceReply::ok();
}

// A diagram connected to several buffers: the one named keeps it, every other lets go.
ServiceReply resolveMultiple(RequestContext& c, const RequestParams& p) {
  long long keep = p.integer(0);
  if (keep <= 0 || keep > INT32_MAX || !c.buffers.find(static_cast<int>(keep)))
    return ServiceReply::failure(kNotRecognized);
  OFileNode* node = nullptr;
  c.current.system().walk([&](KRVNode& n) {
    if (n.type() == p.integer(1) && n.name() == p.text(2)) node = asFileNode(&n);
    return !node;
  });
  if (!node) return ServiceReply::failure("Referenced diagram not found in trellisor");
  c.buffers.connect(static_cast<int>(keep), *node);
  return ServiceReply::ok();
}

ServiceReply bufferFile(RequestContext& c, const RequestParams& p) {
  Lookup l = lookUp(c, p.integer(0), kUnknownBuffer);
  if (l.refusal) return *l.refusal;
  return ServiceReply::ok().add(fileNameForDisplay(*l.node, true));
}

// The editor tool type of a document kind; 0 for kinds no editor holds.
int editorTypeFor(const KRVNode& node) {
  switch (node.kind()) {
    case NodeKind::kDiagram:
      return 6000;
    case NodeKind::kMSC:
      return 7000;
    case NodeKind::kHMSC:
    case NodeKind::kObject:
    case NodeKind::kState:
    case NodeKind::kDeploy:
      return 35000;
    case NodeKind::kOText:
      return 38000;
    default:
      return 0;
  }
}

// The document of the reference's file part is shown in the editor that holds it (a
// synchronous request, so the requester learns whether it was shown), or its editor is started
// on the file.
ServiceReply showReference(RequestContext& c, const RequestParams& p) {
  const std::string& ref = p.text(0);
  const std::string notShown = "Could not show KRV reference:\n" + ref;
  std::string file;
  (void)convertReferenceFile(ref, [&file](std::string_view part) {
    file = part;
    return std::string(part);
  });
  if (file.empty()) return ServiceReply::failure(notShown);
  std::string base = c.current.system().pathBase();
  OFileNode* node = nullptr;
  c.current.system().walk([&](KRVNode& n) {
    OFileNode* f = asFileNode(&n);
    if (f && sameFile(f->fileName(), file, base)) node = f;
    return !node;
  });
  if (!node) return ServiceReply::failure(notShown);
  std::string err;
  if (int buffer = c.buffers.bufferOf(*node)) {
    const EditorBuffers::Buffer* b = c.buffers.find(buffer);
    if (c.callTool && c.callTool(b->editor, kSESHOW, BodyWriter().add(buffer).add(ref).str(), &err))
      return ServiceReply::ok();
    return ServiceReply::failure(notShown + "\n" + err);
  }
  int type = editorTypeFor(*node);
  if (type && c.startEditor && c.startEditor(type, fileNameForDisplay(*node, true), &err))
    return ServiceReply::ok();
  return ServiceReply::failure(notShown + (err.empty() ? "" : "\n" + err));
}

constexpr RequestLayout kBufferRequests[] = {
    {kSESHOWREF, "sbbb", false, showReference},
    {kSEGETCONNECTION, "ii", true, getConnection},
    {kSEGETCONNECTIONUP, "i", true, getConnectionUp},
    {kSECONNECTDIAGRAM, "iis", false, connectDiagram},
    {kSEREQUESTHEADING, "u", true, requestHeading},
    {kSEMOVEIFQUIT, "i", false, moveIfQuit},
    {kSEGETTTCNLINKEXECUTABLE, "i", false, ttcnLinkExecutable},
    {kSEGETASSOCLIST, "i", false, assocList},
    {kSEGETIGNOREVALUES, "i", false, ignoreValues},
    {kSEISGROUPEDITABLE, "i", true, groupEditable},
    {kSEREVERTSPECIFICNODE, "i", false, revertNode},
    {kSEGETGROUPFILEPATH, "i", false, groupFilePath},
    {kResolveMultipleBuffers, "iis", false, resolveMultiple},
    {kBufferFile, "i", true, bufferFile},
};

// A notification body that does not fit its layout is dropped: nobody waits for an answer.
template <typename Act>
void note(ServiceRequestTable& table, long number, const char* layout, Act act) {
  table.addNotification(static_cast<int>(number), [layout, act](const ServiceRequest& n) {
    RequestParams p;
    std::string reason;
    if (!decodeParameters(layout, n.body, &p, &reason)) return;
    if (p.integer(0) <= 0 || p.integer(0) > INT32_MAX) return;
    act(n.sender, static_cast<int>(p.integer(0)), p);
  });
}

}  // namespace

void installBufferRequests(ServiceRequestTable& table, RequestContext& context) {
  if (!context.callTool)
    context.callTool = [](int receiver, int message, const std::string& body, std::string* err) {
      BrokerConnection* broker = BrokerConnection::instance();
      if (!broker) return false;
      CallResult r = broker->call(receiver, message, body, broker->toolNameOf(receiver));
      if (r.delivered && r.reply.status == ReplyStatus::kSuccess) return true;
      *err = r.reply.text;
      return false;
    };
  if (!context.startEditor)
    context.startEditor = [](int toolType, const std::string& file, std::string* err) {
      if (!BrokerConnection::instance()) return false;
      KWTool editor(toolType);
      return editor.startWithArgument(file, err);
    };
  installLayouts(table, context, kBufferRequests);
}

void installEditorNotifications(ServiceRequestTable& table, RequestContext& context) {
  EditorBuffers& b = context.buffers;
  auto load = [&b](int sender, int buffer, const RequestParams& p) {
    if (p.integer(2) < 0 || p.integer(2) > 999) return;
    b.loaded(sender, buffer, p.text(1), static_cast<int>(p.integer(2)), p.text(3));
  };
  for (long n : {kSELOADNOTIFY, kSESDLELOADNOTIFY, kSEOMELOADNOTIFY, kSESDLENEWNOTIFY,
                 kSEMSCENEWNOTIFY, kSEOMENEWNOTIFY})
    note(table, n, EditorBuffers::kLoadLayout, load);
  note(table, kSEUNLOADNOTIFY, EditorBuffers::kBufferLayout,
       [&b](int, int buffer, const RequestParams&) { b.unloaded(buffer); });
  note(table, kSEDIRTYNOTIFY, EditorBuffers::kBufferLayout,
       [&b](int, int buffer, const RequestParams&) { b.setModified(buffer, true); });
  note(table, kSEUNDIRTYNOTIFY, EditorBuffers::kBufferLayout,
       [&b](int, int buffer, const RequestParams&) { b.setModified(buffer, false); });
  note(table, kSESAVENOTIFY, EditorBuffers::kSaveLayout,
       [&b](int, int buffer, const RequestParams& p) { b.saved(buffer, p.text(1)); });
  for (long n : {kSESDLECHANGENAMENOTIFY, kSEMSCECHANGENAMENOTIFY, kSEOMECHANGENAMENOTIFY})
    note(table, n, EditorBuffers::kNameLayout,
         [&b](int, int buffer, const RequestParams& p) { b.renamed(buffer, p.text(1)); });
  for (long n : {kSEREFERENCESYMBOLADDEDEXNOTIFY, kSEMSCEADDNOTIFY})
    note(table, n, EditorBuffers::kSymbolLayout, [&b](int, int buffer, const RequestParams& p) {
      if (p.integer(1) > 0 && p.integer(1) < 100)
        b.referenceAdded(buffer, static_cast<int>(p.integer(1)), p.text(2));
    });
  // An editor that ended holds no buffers any more.
  table.addNotification(static_cast<int>(kSESTOPNOTIFY),
                        [&b](const ServiceRequest& n) { b.editorGone(n.sender); });
  note(table, kSEREFERENCESYMBOLREMOVEDEXNOTIFY, EditorBuffers::kSymbolLayout,
       [&b](int, int buffer, const RequestParams& p) {
         if (p.integer(1) > 0 && p.integer(1) < 100)
           b.referenceRemoved(buffer, static_cast<int>(p.integer(1)), p.text(2));
       });
}

bool showDocumentInEditor(RequestContext& c, OFileNode& node, std::string* err) {
  int buffer = c.buffers.bufferOf(node);
  // A document just added may have its file in a buffer already, under another node.
  if (!buffer && !node.fileName().empty()) {
    std::string base = c.current.system().pathBase();
    for (const auto& [id, b] : c.buffers.all())
      if (sameFile(b->file, node.fileName(), base)) buffer = id;
  }
  if (buffer) {
    const EditorBuffers::Buffer* b = c.buffers.find(buffer);
    if (!b || !c.callTool) {
      *err = "No broker";
      return false;
    }
    return c.callTool(b->editor, kSESHOW, BodyWriter().add(buffer).str(), err);
  }
  int type = editorTypeFor(node);
  if (!type) {
    *err = "No editor shows documents of this kind";
    return false;
  }
  if (node.fileName().empty()) {
    *err = "No connected file";
    return false;
  }
  if (!c.startEditor) return false;
  return c.startEditor(type, fileNameForDisplay(node, true), err);
}

}  // namespace krv
