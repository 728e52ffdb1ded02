#include "model/SystemFileWriter.h"

#include <sys/stat.h>

#include <array>
#include <charconv>

#include "app/AtomicFile.h"
#include "model/LinkPaths.h"
#include "model/NodeOperations.h"
#include "model/SystemFileSections.h"
#include "model/SystemPaths.h"
#include "model/TokenScanner.h"

namespace krv {

void appendQuoted(std::string& out, std::string_view text, bool force) {
  // Characters that force a field into quotes: white space and the double quote.
  static constexpr auto kQuoteChar = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f', '"'}) t[c] = true;
    return t;
  }();
  bool bare = !force && !text.empty();
  for (size_t i = 0; bare && i < text.size(); ++i)
    bare = !kQuoteChar[static_cast<unsigned char>(text[i])];
  if (bare) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

namespace {

template <typename T>
void appendNumber(std::string& out, T value) {
  char buf[24];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, p);
}

class Writer {
 public:
  Writer(const KRVSystem& system, bool groupFile)
      : system_(system),
        groupFile_(groupFile),
        dirs_(system.directorySettings()),
        base_(system.pathBase()) {}

  void header(std::string& out) const;
  void sections(std::string& out, const std::unordered_set<const KRVNode*>* subset) const;
  void tree(std::string& out, const KRVNode& root, int baseLevel,
            const std::unordered_set<const KRVNode*>* subset) const;

 private:
  void optionSection(std::string& out, std::string_view name, bool always) const;
  void nodeLine(std::string& out, const KRVNode& node, int level) const;
  void fileLine(std::string& out, const OFileNode& node, int level) const;
  void kindField(std::string& out, const OFileNode& node) const;
  void appendPath(std::string& out, std::string_view path) const;
  std::string storedPath(std::string_view path) const;

  const KRVSystem& system_;
  mutable const KRVNode* nextSibling_ = nullptr;  // of the node being written
  bool groupFile_;
  DirectorySettings dirs_;
  std::string base_;
};

bool neverWritten(const KRVNode& node) {
  switch (node.kind()) {
    case NodeKind::kPage:
    case NodeKind::kLink:
    case NodeKind::kDirectory:
    case NodeKind::kMore:
    case NodeKind::kGroup:
    case NodeKind::kHeader:
      return true;
    default:
      return false;
  }
}

std::string Writer::storedPath(std::string_view path) const {
  if (path.empty() || path[0] == '$' || dirs_.absolutePath) return std::string(path);
  return makeRelative(path, base_);
}

void Writer::appendPath(std::string& out, std::string_view path) const {
  if (path.empty()) {
    out.append(kUnconnected);
    return;
  }
  if (path[0] == '$' || dirs_.absolutePath) {
    appendQuoted(out, path);
    return;
  }
  // Most documents lie below the base: their relative path is a tail of the stored one.
  std::string_view b = base_;
  if (b.size() > 1 && path.size() > b.size() + 1 && path.compare(0, b.size(), b) == 0 &&
      path[b.size()] == '/') {
    appendQuoted(out, path.substr(b.size() + 1));
    return;
  }
  appendQuoted(out, makeRelative(path, base_));
}

void Writer::header(std::string& out) const {
  out.append(kSystemTag);
  out.append(kVersionText);
  out.push_back('\n');
}

void Writer::optionSection(std::string& out, std::string_view name, bool always) const {
  std::string key(name);
  SectionHandler* handler = system_.sectionHandler(key);
  const auto& kept = system_.keptSections();
  auto it = kept.find(key);
  if (handler) {
    if (!always && !handler->present()) return;
    out.append(name);
    out.push_back('\n');
    handler->write(out);
    return;
  }
  if (!always && (it == kept.end() || it->second.empty())) return;
  out.append(name);
  out.push_back('\n');
  if (it == kept.end()) return;
  for (const auto& line : it->second) {
    out.append(line);
    out.push_back('\n');
  }
}

void Writer::sections(std::string& out, const std::unordered_set<const KRVNode*>* subset) const {
  for (const SectionInfo& info : systemFileSections()) {
    if (!info.written) continue;
    switch (info.kind) {
      case SectionKind::kDrives:
        out.append("[DRIVES]\n");
        for (const auto& d : system_.drives()) {
          appendQuoted(out, d.drive);
          out.push_back(' ');
          appendQuoted(out, d.path);
          out.push_back('\n');
        }
        break;
      case SectionKind::kTree:
        out.append("[DIAGRAMS]\n");
        for (const auto& root : system_.roots()) tree(out, *root, 0, subset);
        break;
      case SectionKind::kOptions:
        optionSection(out, info.name, info.name != "[LINKS]");
        break;
      case SectionKind::kDocuments:
        break;
    }
  }
}

// Preorder over root without recursion; levels count from baseLevel, or from the outermost
// node of the subset.
void Writer::tree(std::string& out, const KRVNode& root, int baseLevel,
                  const std::unordered_set<const KRVNode*>* subset) const {
  struct Item {
    const KRVNode* node;
    int level;
  };
  std::vector<Item> stack{{&root, baseLevel}};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    const KRVNode& node = *item.node;
    // Siblings are pushed in reverse, so the next one waits on top of the stack.
    const KRVNode* top = stack.empty() ? nullptr : stack.back().node;
    nextSibling_ = top && top->parent() == node.parent() && node.parent() ? top : nullptr;
    if (neverWritten(node)) continue;
    int childLevel = item.level;
    bool written = !subset || subset->count(&node) > 0;
    if (written) {
      if (node.group() && !groupFile_) {
        const GroupRecord& g = *node.group();
        appendNumber(out, item.level);
        out.append(" 38 ");
        appendQuoted(out, g.name);
        out.push_back(' ');
        appendQuoted(out, storedPath(g.path));
        out.append(" 0 ");
        appendNumber(out, g.timeStamp);
        out.append(" - \"\"\n");
        nodeLine(out, node, item.level);
        continue;  // the subtree lives in the group file
      }
      nodeLine(out, node, item.level);
      childLevel = item.level + 1;
    }
    for (size_t i = node.childCount(); i-- > 0;) stack.push_back({node.child(i), childLevel});
  }
}

void Writer::nodeLine(std::string& out, const KRVNode& node, int level) const {
  appendNumber(out, level);
  out.push_back(' ');
  appendNumber(out, node.typeCode());
  out.push_back(' ');
  const KRVNode* selected = system_.selectedNode();
  bool full = !groupFile_;
  switch (node.kind()) {
    case NodeKind::kInstance: {
      const auto& n = static_cast<const InstanceNode&>(node);
      appendQuoted(out, n.name());
      out.push_back(' ');
      appendQuoted(out, n.firstText, true);
      out.push_back(' ');
      appendQuoted(out, n.secondText, true);
      out.append(n.flag ? " 1\n" : " 0\n");
      return;
    }
    case NodeKind::kModule: {
      const auto& n = static_cast<const ModuleNode&>(node);
      appendQuoted(out, n.name());
      if (groupFile_) {
        out.append(" - 0\n");
        return;
      }
      out.append(" - ");
      appendNumber(out, flagsWord(n, full, n.chapterMarker() ? 1 : 0, selected));
      out.append(" 0 ");
      appendQuoted(out, n.extraText);
      out.push_back('\n');
      return;
    }
    case NodeKind::kBookmark: {
      const auto& n = static_cast<const BookmarkNode&>(node);
      appendQuoted(out, n.name());
      out.push_back(' ');
      appendQuoted(out, convertReferenceFile(n.reference,
                                             [this](std::string_view f) { return storedPath(f); }));
      out.push_back(' ');
      appendNumber(out, flagsWord(n, full, 0, selected));
      out.append(" 0 0 \"\"\n");
      return;
    }
    default:
      fileLine(out, static_cast<const OFileNode&>(node), level);
  }
}

void Writer::fileLine(std::string& out, const OFileNode& node, int) const {
  appendQuoted(out, node.name());
  out.push_back(' ');
  appendPath(out, node.fileName());
  out.push_back(' ');
  int marker = node.kind() == NodeKind::kDiagram ? (node.flags() & 1) : 0;
  int flags = flagsWord(node, !groupFile_, marker, system_.selectedNode());
  if (groupFile_ && node.hasFileState()) flags |= 128;
  appendNumber(out, flags);
  out.push_back(' ');
  appendNumber(out, groupFile_ ? std::uint64_t{0} : node.timeStamp());
  out.push_back(' ');
  kindField(out, node);
  out.push_back(' ');
  if (node.links().empty()) {
    out.append("\"\"\n");
    return;
  }
  appendQuoted(out, linkList(node, 0), true);
  std::string second = linkList(node, 1);
  if (!second.empty()) {
    out.push_back(' ');
    appendQuoted(out, second, true);
  }
  out.push_back('\n');
}

// The name of the first page among the document's pages, else of a page that directly
// follows it. Only adjacent siblings are looked at, so a long sibling list costs nothing.
const std::string* firstPageName(const KRVNode& node, const KRVNode* next) {
  for (size_t i = 0; i < node.childCount(); ++i)
    if (node.child(i)->kind() == NodeKind::kPage) return &node.child(i)->name();
  if (next && next->kind() == NodeKind::kPage) return &next->name();
  return nullptr;
}

void Writer::kindField(std::string& out, const OFileNode& node) const {
  if (carriesDocName(node)) {
    appendQuoted(out, node.docName());
    return;
  }
  auto* pageField = const_cast<OFileNode&>(node).pageNameField();
  if (!pageField) {
    out.push_back('-');
    return;
  }
  const std::string* found = firstPageName(node, nextSibling_);
  const std::string& page = found ? *found : *pageField;
  if (node.kind() == NodeKind::kArea) {
    std::string field = std::to_string(static_cast<const AreaNode&>(node).chapterNumber());
    if (!page.empty()) field += " " + page;
    appendQuoted(out, field);
  } else if (node.kind() == NodeKind::kMSC) {
    appendQuoted(out, page.empty() ? std::string_view("-") : std::string_view(page));
  } else {
    appendQuoted(out, page);
  }
}

}  // namespace

std::string storedFilePath(const KRVSystem& system, std::string_view path) {
  if (path.empty()) return std::string(kUnconnected);
  if (path[0] == '$' || system.directorySettings().absolutePath) return std::string(path);
  return makeRelative(path, system.pathBase());
}

void appendOptionSection(const KRVSystem& system, std::string& out, std::string_view name) {
  std::string key(name);
  out.append(name);
  out.push_back('\n');
  if (SectionHandler* handler = system.sectionHandler(key)) {
    handler->write(out);
    return;
  }
  auto it = system.keptSections().find(key);
  if (it == system.keptSections().end()) return;
  for (const auto& line : it->second) {
    out.append(line);
    out.push_back('\n');
  }
}

std::string writeSystemFile(const KRVSystem& system,
                            const std::unordered_set<const KRVNode*>* subset) {
  std::string out;
  out.reserve(4096 + system.sizeHint() + system.sizeHint() / 8);
  Writer w(system, false);
  w.header(out);
  w.sections(out, subset);
  return out;
}

std::string writeGroupFile(const KRVSystem& system, const KRVNode& top) {
  std::string out;
  Writer w(system, true);
  w.header(out);
  out.append("[DIAGRAMS]\n");
  w.tree(out, top, 0, nullptr);
  return out;
}

bool saveSystemFile(KRVSystem& system, const std::string& path, std::string* err) {
  system.setSystemFileName(makeAbsolute(path, currentDirectory()));
  std::vector<KRVNode*> tops;
  system.walk([&tops](KRVNode& n) {
    if (n.group()) tops.push_back(&n);
    return true;
  });
  std::string base = system.pathBase();
  for (KRVNode* top : tops) {
    GroupRecord& g = *top->group();
    std::string groupPath = makeAbsolute(expandDollarPath(g.path), base);
    if (!writeFileAtomically(groupPath, writeGroupFile(system, *top), err)) return false;
    struct stat st;
    if (::stat(groupPath.c_str(), &st) == 0) g.timeStamp = static_cast<std::uint64_t>(st.st_mtime);
  }
  return writeFileAtomically(system.systemFileName(), writeSystemFile(system), err);
}

}  // namespace krv
