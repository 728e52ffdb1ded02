/*
 * Serves the two add-existing requests. Each reads a file or directory path, the name or file of a
 * document to add below, and one or two flags, then checks the system guard. The work goes to a
 * StructureEditor driven by a headless user interface; a failure comes back as that interface's
 * last error. Documents the editor is asked to show go to showDocumentInEditor with the process's
 * request context.
 */
#include "project/requests/EditRequests.h"

#include "model/SystemPaths.h"
#include "project/HeadlessUserInterface.h"
#include "project/editing/StructureEditor.h"
#include "project/requests/BufferRequests.h"

namespace krv {
namespace {

constexpr int kSEADDEXISTING = 5128;
constexpr int kAddExistingBelow = 5157;

// The document named by its name or by its file, absolute or as the system file stores it.
KRVNode* findDocument(CurrentSystem& current, const std::string& which) {
  // Made absolute once against the path base, so a relative name from the system file matches the
  // absolute names file nodes hold; names are still compared against which as given.
  std::string absolute = makeAbsolute(which, current.system().pathBase());
  KRVNode* found = nullptr;
  current.system().walk([&](KRVNode& n) {
    // Pages are skipped but the walk goes on; returning false stops it, so the first match in walk
    // order wins.
    if (n.kind() == NodeKind::kPage) return true;
    // Nodes with an empty file name never match by file.
    bool byFile = n.isFileNode() && !static_cast<OFileNode&>(n).fileName().empty() &&
                  static_cast<OFileNode&>(n).fileName() == absolute;
    if (n.name() == which || byFile) found = &n;
    return !found;
  });
  return found;
}

ServiceReply addExisting(CurrentSystem& current, const ServiceRequest& r, bool third) {
  ParameterReader in(r.body);
  std::string path, below;
  bool first = false, second = false;
  if (!in.readString(&path) || !in.readString(&below) || !in.readBool(&first))
    return in.badParameters();
  if (third && !in.readBool(&second)) return in.badParameters();
  // end is given the number of parameters read, 4 for SEADDEXISTING and 3 for the 5157 form, so
  // extra parameters are refused.
  if (!in.end(third ? 4 : 3)) return in.badParameters();
  if (std::string refusal = current.guard().refusal(Touches::kFiles); !refusal.empty())
    return ServiceReply::failure(refusal);
  KRVNode* target = nullptr;
  // An empty name leaves target null.
  if (!below.empty() && !(target = findDocument(current, below)))
    return ServiceReply::failure("No document " + below + " in the system");
  HeadlessUserInterface ui;
  // The 5157 form's flag asks for sub-directories; SEADDEXISTING's two flags ask to expand the
  // substructure and to show the document in its editor.
  AddExistingInput input{path, third ? false : first, third && first, third && second};
  StructureEditor editor(current, ui);
  editor.setShowInEditor([](OFileNode& node, std::string* err) {
    return showDocumentInEditor(requestContext(), node, err);
  });
  if (!editor.addExisting(target, input)) return ServiceReply::failure(ui.lastError());
  return ServiceReply::ok().addBool(true);
}

}  // namespace

void installEditRequests(ServiceRequestTable& table, CurrentSystem& current) {
  table.add({kSEADDEXISTING, false,
             [&current](const ServiceRequest& r) { return addExisting(current, r, true); }});
  table.add({kAddExistingBelow, false,
             [&current](const ServiceRequest& r) { return addExisting(current, r, false); }});
}

}  // namespace krv
