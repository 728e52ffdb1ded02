/*
 * Writes a system's selection marks as text and restores them. writeSelection walks the tree in
 * preorder, giving each file node and each page under one a line of stored path, page name and
 * mark. readSelection builds the same keys from the tree and hands each [DIAGRAMS] line to the
 * next unused node of its key, reading the text as a small state machine: the header first, then
 * the sections.
 */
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
    // A page is listed under its parent's file; a page whose parent is not a file node is skipped.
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
  // readSelection reads these sections in state kOther and skips their lines.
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
  // The key must be built the way writeSelection builds its line, through storedFilePath;
  // otherwise every line would count as unmatched.
  if (!file) return false;
  *key = {storedFilePath(system, file->fileName()), page ? node.name() : std::string()};
  return true;
}

}  // namespace

bool readSelection(std::string_view text, KRVSystem& system, SelectionRestore* result,
                   std::string* err) {
  *result = {};
  // The nodes listed under each key, in tree order, and how many of them lines have taken.
  struct Listed {
    std::vector<KRVNode*> nodes;
    size_t taken = 0;
  };
  std::map<std::pair<std::string, std::string>, Listed> listed;
  enum { kHeader, kOther, kDiagrams, kNotSelection } state = kHeader;
  forEachLine(text, [&](std::string_view raw) {
    std::string_view line = trimView(raw);
    if (line.empty() || state == kNotSelection) return;
    if (state == kHeader) {
      if (!line.starts_with(kSelectionTag)) {
        state = kNotSelection;
        return;
      }
      state = kOther;
      // Marks are cleared and keys gathered only once the header is found, so a text without the
      // header leaves the tree as it was.
      system.walk([&system, &listed](KRVNode& node) {
        node.setSelectionMark(false);
        std::pair<std::string, std::string> key;
        if (selectionKey(system, node, &key)) listed[key].nodes.push_back(&node);
        return true;
      });
      return;
    }
    if (line[0] == '[') {
      state = line == "[DIAGRAMS]" ? kDiagrams : kOther;
      return;
    }
    if (state != kDiagrams) return;
    TokenScanner s(line);
    std::pair<std::string, std::string> key;
    std::string mark;
    auto it = listed.end();
    if (s.nextString(&key.first) && s.nextString(&key.second) && s.nextString(&mark) &&
        (mark == "selected" || mark == "unselected"))
      it = listed.find(key);
    // A missing key, a malformed line or a mark other than the two words counts as unmatched, as
    // does a surplus line: with two nodes keyed ("a.sdl", "") and three lines for that key, the
    // third line is unmatched.
    if (it == listed.end() || it->second.taken >= it->second.nodes.size()) {
      ++result->unmatched;
      return;
    }
    it->second.nodes[it->second.taken++]->setSelectionMark(mark == "selected");
    ++result->marked;
  });
  // An empty text never leaves kHeader and fails the same way.
  if (state == kHeader || state == kNotSelection) {
    *err = formatMessage(2284, "Unrecognized file format: %1* tag not present.", {kSelectionTag});
    return false;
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
