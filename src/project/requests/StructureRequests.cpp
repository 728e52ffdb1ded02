#include "project/requests/StructureRequests.h"

#include "app/OutputStreams.h"
#include "comm/MessageCatalog.h"
#include "model/NodeOperations.h"
#include "project/GroupUpdate.h"
#include "project/HeadlessUserInterface.h"
#include "project/PackageFromXml.h"

namespace krv {
namespace {

// The last field: a group's top node carries the number kept in its group record; a TTCN
// suite's number would come from the TTCN tool, which this tool set does not hold, so it is 0.
long long lastField(const KRVNode& node) {
  if (const GroupRecord* g = node.group()) return static_cast<long long>(g->timeStamp);
  return 0;
}

void listLine(std::string& out, int level, const KRVNode& node) {
  out += std::to_string(level);
  out += ' ';
  out += std::to_string(node.type());
  out += ' ';
  out += quoteString(node.name());
  out += ' ';
  out += quoteString(fileNameForDisplay(node, true));
  out += ' ';
  out += std::to_string(lastField(node));
  out += '\n';
}

bool listed(const KRVNode& node, bool all) {
  if (!node.isFileNode()) return false;
  if (all) return true;
  return node.kind() == NodeKind::kDiagram && node.type() != 20;
}

// The preorder walk of one subtree with the base level carried along.
void listFrom(const KRVNode& node, int depth, int& base, bool all, std::string& out) {
  bool container = node.kind() == NodeKind::kArea || node.kind() == NodeKind::kModule;
  if (!container && depth < base) base = depth;
  if (!node.isFileNode()) {
    if (node.kind() == NodeKind::kModule) base = depth + 1;
  } else if (listed(node, all)) {
    listLine(out, depth - base, node);
  }
  for (size_t i = 0; i < node.childCount(); ++i)
    listFrom(*node.child(i), depth + 1, base, all, out);
}

ServiceReply listStructureRequest(RequestContext& c, const RequestParams& p) {
  return ServiceReply::ok().add(listStructure(c.current.system(), p.flag(0)));
}

// The document at a position of a root's documents in preorder (0: the first, usually the
// root itself); rows that are no documents (pages, links, modules) are not counted.
const KRVNode* nodeAt(const KRVSystem& system, unsigned long long root,
                      unsigned long long position) {
  if (root >= system.roots().size()) return nullptr;
  const KRVNode* found = nullptr;
  unsigned long long seen = 0;
  system.roots()[root]->walk([&](KWTreeNode& n) {
    auto& node = static_cast<const KRVNode&>(n);
    if (node.isFileNode() && seen++ == position) found = &node;
    return !found;
  });
  return found;
}

// The documents below a document named by its root's index and its position among that root's
// documents: one structure line each, levels counted from the one below it.
ServiceReply subStructure(RequestContext& c, const RequestParams& p) {
  const KRVNode* top = nodeAt(c.current.system(), p.natural(0), p.natural(1));
  if (!top) return ServiceReply::failure("No such node in the diagram structure");
  std::vector<std::string> lines;
  int topDepth = top->depth();
  const_cast<KRVNode*>(top)->walk([&](KWTreeNode& n) {
    auto& node = static_cast<KRVNode&>(n);
    if (&node == top || !node.isFileNode()) return true;
    std::string line;
    listLine(line, node.depth() - topDepth - 1, node);
    line.pop_back();
    lines.push_back(std::move(line));
    return true;
  });
  return ServiceReply::ok().addList(lines);
}

// The files of the object-model documents, in tree order; a non-empty string keeps only the
// files whose name ends in it (".som").
ServiceReply listOMFiles(RequestContext& c, const RequestParams& p) {
  const std::string& suffix = p.text(0);
  std::vector<std::string> files;
  c.current.system().walk([&](KRVNode& node) {
    if (node.kind() != NodeKind::kObject) return true;
    std::string file = fileNameForDisplay(node, true);
    if (file == kUnconnected) return true;
    if (file.size() >= suffix.size() &&
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
      files.push_back(file);
    return true;
  });
  return ServiceReply::ok().addList(files);
}

// The first file node called name, or whose file is name.
KRVNode* findDiagram(KRVSystem& system, const std::string& name) {
  KRVNode* found = nullptr;
  system.walk([&](KRVNode& node) {
    const OFileNode* f = asFileNode(&node);
    if (f && (f->name() == name || (!f->fileName().empty() && f->fileName() == name)))
      found = &node;
    return !found;
  });
  return found;
}

void select(RequestContext& c, KRVNode& node) {
  for (KRVNode* up = node.parentNode(); up; up = up->parentNode()) up->setExpanded(true);
  node.setShown(true);
  c.current.system().setSelectedNode(&node);
  if (node.display()) node.display()->relayoutFrom(node);
}

ServiceReply showDiagram(RequestContext& c, const RequestParams& p) {
  KRVNode* node = findDiagram(c.current.system(), p.text(0));
  if (!node) return ServiceReply::failure("Referenced diagram not found in trellisor");
  select(c, *node);
  c.ui().raise();
  return ServiceReply::ok();
}

// The diagram is named by its name and, when the second string is not empty, its file.
ServiceReply selectDiagram(RequestContext& c, const RequestParams& p) {
  KRVNode* found = nullptr;
  c.current.system().walk([&](KRVNode& node) {
    const OFileNode* f = asFileNode(&node);
    if (f && f->name() == p.text(0) &&
        (p.text(1).empty() || sameFile(f->fileName(), p.text(1), c.current.system().pathBase())))
      found = &node;
    return !found;
  });
  if (!found) return ServiceReply::failure("Referenced diagram not found in trellisor");
  select(c, *found);
  return ServiceReply::ok();
}

// The documents a diagram refers to, named by type, name and (when not empty) file: its
// children that are documents, or with the bool every document below it, in preorder; first
// their names, then their type codes, each list led by its count.
ServiceReply diagramReferences(RequestContext& c, const RequestParams& p) {
  const std::string base = c.current.system().pathBase();
  KRVNode* found = nullptr;
  c.current.system().walk([&](KRVNode& n) {
    const OFileNode* f = asFileNode(&n);
    if (f && static_cast<unsigned long long>(f->type()) == p.natural(0) && f->name() == p.text(1) &&
        (p.text(2).empty() || sameFile(f->fileName(), p.text(2), base)))
      found = &n;
    return !found;
  });
  if (!found) return ServiceReply::failure("Referenced diagram not found in trellisor");
  std::vector<std::string> names;
  std::vector<int> types;
  const bool all = p.flag(3);
  auto collect = [&](auto& self, const KRVNode& node) -> void {
    for (size_t i = 0; i < node.childCount(); ++i) {
      const KRVNode& child = *node.child(i);
      if (child.isFileNode()) {
        names.push_back(child.name());
        types.push_back(child.type());
      }
      if (all) self(self, child);
    }
  };
  collect(collect, *found);
  ServiceReply reply = ServiceReply::ok();
  reply.addList(names).add(static_cast<long long>(types.size()));
  for (int type : types) reply.add(type);
  return reply;
}

// Another tool moved a document's file: the node that held the first file takes the second,
// and the system file is to be saved with it.
ServiceReply documentFileMoved(RequestContext& c, const RequestParams& p) {
  std::string refusal = c.current.guard().refusal(Touches::kSystem);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  const std::string base = c.current.system().pathBase();
  std::vector<OFileNode*> moved;
  c.current.system().walk([&](KRVNode& n) {
    OFileNode* f = asFileNode(&n);
    if (f && sameFile(f->fileName(), p.text(0), base)) moved.push_back(f);
    return true;
  });
  if (moved.empty() || p.text(1).empty())
    return ServiceReply::failure("No document of the system has the file\n" + p.text(0));
  for (OFileNode* f : moved) {
    f->setFileName(p.text(1));
    if (f->display()) f->display()->relayoutFrom(*f);
  }
  c.current.setModified(true);
  return ServiceReply::ok();
}

// The reports go to the application log, where a window shows them; the reply says whether every
// group could be read.
ServiceReply recursiveUpdate(RequestContext& c, const RequestParams& p) {
  KWApp* app = KWApp::instance();
  KWOutputStream& log = app ? app->appLog() : nullOutputStream();
  std::string refusal;
  c.ui().beginReplaceSystem();
  GroupUpdateCount count = updateGroups(c.current, &c.buffers, p.flag(0), log, &refusal);
  c.ui().endReplaceSystem();
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  if (count.failed > 0 || count.skipped > 0)
    return ServiceReply::failure(std::to_string(count.failed + count.skipped) +
                                 " of the group files could not be updated");
  return ServiceReply::ok();
}

ServiceReply xmlToPackage(RequestContext& c, const RequestParams& p) {
  KWApp* app = KWApp::instance();
  KWOutputStream& log = app ? app->appLog() : nullOutputStream();
  HeadlessUserInterface answerer;
  std::string err;
  c.ui().beginReplaceSystem();
  bool ok = convertXmlToPackage(c.current, answerer, p.text(0), p.text(1), log, &err);
  c.ui().endReplaceSystem();
  return ok ? ServiceReply::ok() : ServiceReply::failure(err);
}

constexpr RequestLayout kStructureRequests[] = {
    {kSELISTSTRUCTURE, "b", true, listStructureRequest},
    {kSEGETSUBSTRUCTURE, "uu", false, subStructure},
    {kSELISTOMFILES, "s", false, listOMFiles},
    {kSESHOWDIAGRAM, "s", false, showDiagram},
    {kSESETSELECTIONONDIAGRAM, "ss", false, selectDiagram},
    {kSEGETDIAGRAMREF, "ussb", true, diagramReferences},
    {kDocumentFileMoved, "ss", false, documentFileMoved},
    {kSERECURSIVEUPDATE, "b", false, recursiveUpdate},
    {kSEXML2PACKAGE, "ss", false, xmlToPackage},
};

}  // namespace

std::string listStructure(const KRVSystem& system, bool all) {
  std::string out;
  int base = 0;
  for (const auto& root : system.roots()) listFrom(*root, 0, base, all, out);
  return out;
}

void installStructureRequests(ServiceRequestTable& table, RequestContext& context) {
  installLayouts(table, context, kStructureRequests);
}

}  // namespace krv
