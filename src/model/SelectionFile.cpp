#include "model/SelectionFile.h"

#include "app/AtomicFile.h"
#include "model/SystemFileWriter.h"

namespace krv {

std::string writeSelection(const KRVSystem& system) {
  std::string out = "KRV-SELECTION-4.2\n[DIAGRAMS]\n";
  system.walk([&out, &system](KRVNode& node) {
    const OFileNode* file = nullptr;
    bool page = node.kind() == NodeKind::kPage;
    if (page)
      file = asFileNode(node.parentNode());
    else
      file = asFileNode(&node);
    if (!file) return true;
    appendQuoted(out, storedFilePath(system, file->fileName()));
    out.push_back(' ');
    appendQuoted(out, page ? node.name() : std::string(), true);
    out.append(node.selectionMark() ? " selected\n" : " unselected\n");
    return true;
  });
  appendOptionSection(system, out, "[STATEMATRIXOPTIONS]");
  appendOptionSection(system, out, "[INDEXOPTIONS]");
  appendOptionSection(system, out, "[PRINTOPTIONS]");
  return out;
}

bool saveSelection(const KRVSystem& system, const std::string& path, std::string* err) {
  return writeFileAtomically(path, writeSelection(system), err);
}

}  // namespace krv
