#include "model/SelectionFile.h"

#include <map>
#include <utility>
#include <vector>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "model/SystemFileWriter.h"
#include "model/TokenScanner.h"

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

namespace {

constexpr std::string_view kSelectionTag = "KRV-SELECTION-";

// The file and page name a node is listed under; false for nodes a selection does not list.
bool selectionKey(const KRVSystem& system, const KRVNode& node,
                  std::pair<std::string, std::string>* key) {
  bool page = node.kind() == NodeKind::kPage;
  const OFileNode* file = page ? asFileNode(node.parentNode()) : asFileNode(&node);
  if (!file) return false;
  *key = {storedFilePath(system, file->fileName()), page ? node.name() : std::string()};
  return true;
}

}  // namespace

bool readSelection(std::string_view text, KRVSystem& system, SelectionRestore* result,
                   std::string* err) {
  *result = {};
  size_t pos = 0;
  auto nextLine = [&text, &pos](std::string_view* line) {
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      size_t end = nl == std::string_view::npos ? text.size() : nl;
      *line = trimView(text.substr(pos, end - pos));
      pos = end + 1;
      if (!line->empty()) return true;
    }
    return false;
  };
  std::string_view line;
  if (!nextLine(&line) || !line.starts_with(kSelectionTag)) {
    *err = formatMessage(2284, "Unrecognized file format: %1* tag not present.", {kSelectionTag});
    return false;
  }
  std::map<std::pair<std::string, std::string>, std::vector<KRVNode*>> nodes;
  system.walk([&system, &nodes](KRVNode& node) {
    node.setSelectionMark(false);
    std::pair<std::string, std::string> key;
    if (selectionKey(system, node, &key)) nodes[key].push_back(&node);
    return true;
  });
  std::map<std::pair<std::string, std::string>, size_t> used;
  bool inDiagrams = false;
  while (nextLine(&line)) {
    if (line[0] == '[') {
      inDiagrams = line == "[DIAGRAMS]";
      continue;
    }
    if (!inDiagrams) continue;
    TokenScanner s(line);
    std::pair<std::string, std::string> key;
    std::string state;
    if (!s.nextString(&key.first) || !s.nextString(&key.second) || !s.nextString(&state) ||
        (state != "selected" && state != "unselected")) {
      ++result->unmatched;
      continue;
    }
    auto it = nodes.find(key);
    size_t& next = used[key];
    if (it == nodes.end() || next >= it->second.size()) {
      ++result->unmatched;
      continue;
    }
    it->second[next++]->setSelectionMark(state == "selected");
    ++result->marked;
  }
  return true;
}

bool loadSelection(const std::string& path, KRVSystem& system, SelectionRestore* result,
                   std::string* err) {
  std::string text;
  if (!readWholeFile(path, &text, err)) return false;
  return readSelection(text, system, result, err);
}

}  // namespace krv
