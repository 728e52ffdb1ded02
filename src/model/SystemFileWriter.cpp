#include "model/SystemFileWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "model/LinkPaths.h"
#include "model/NodeOperations.h"
#include "model/SystemFileSections.h"
#include "model/SystemPaths.h"
#include "model/TokenScanner.h"

namespace krv {

void appendQuoted(std::string& out, std::string_view text, bool force) {
  if (!force && !scan_detail::needsQuotes(text)) {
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

// Writes the tree lines through a pointer into a buffer that is appended to the result when
// full. A system file is a hundred thousand short lines of a dozen fields; a bounds-checked
// append for every field cost more than everything else the writer does, and growing the
// result to write into it would first fill it with zeros. Each put is preceded by room() for
// its worst case; only quoted() may meet a field longer than the buffer.
class TextSink {
 public:
  explicit TextSink(std::string& out) : out_(out), buffer_(new char[kBuffer]) {
    p_ = buffer_.get();
    end_ = p_ + kBuffer;
  }
  ~TextSink() { finish(); }
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  void room(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) flush();
  }
  void put(char c) { *p_++ = c; }
  void put(std::string_view text) {
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
  }
  // Levels, type codes and flags words are mostly one or two digits, time stamps ten: these
  // are written as two independent five-digit halves instead of one chain of divisions.
  template <typename T>
  void number(T value) {
    if (value >= 0 && value < 100000) {
      putShort(static_cast<std::uint32_t>(value));
    } else if (value >= 0 && static_cast<std::uint64_t>(value) < 10000000000ULL) {
      auto v = static_cast<std::uint64_t>(value);
      putShort(static_cast<std::uint32_t>(v / 100000));
      putFive(static_cast<std::uint32_t>(v % 100000));
    } else {
      p_ = std::to_chars(p_, p_ + 24, value).ptr;
    }
  }
  // The field bare when it can be read back so, else quoted with '"' and '\\' escaped. Only
  // the bare field, by far the most common, is copied here; the rest goes through appendQuoted.
  [[gnu::always_inline]] void quoted(std::string_view text, bool force = false) {
    if (!force && text.size() <= kBuffer / 4) {
      room(text.size() + 8);
      if (bareCopy(text)) return;
    }
    flush();
    appendQuoted(out_, text, force);
  }
  void finish() { flush(); }

 private:
  // Copies text when it can stand bare, checking it eight bytes at a time on the way; false,
  // with nothing written, when it needs quotes. Room for the text plus eight is required.
  [[gnu::always_inline]] bool bareCopy(std::string_view text) {
    using namespace scan_detail;
    const char* s = text.data();
    size_t n = text.size();
    if (n < 8) {
      if (n == 0) return false;
      for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || kBlankTable[c]) return false;
        p_[i] = s[i];
      }
      p_ += n;
      return true;
    }
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x = load8(s + i);
      if (quoteSuspects(x)) return slowCopy(text);
      std::memcpy(p_ + i, &x, 8);
    }
    if (i < n) {  // the last word overlaps the ones before
      std::uint64_t x = load8(s + n - 8);
      if (quoteSuspects(x)) return slowCopy(text);
      std::memcpy(p_ + n - 8, &x, 8);
    }
    p_ += n;
    return true;
  }
  // A suspect word may hold only a control character, which does not force quotes.
  [[gnu::noinline]] bool slowCopy(std::string_view text) {
    if (scan_detail::needsQuotes(text)) return false;
    put(text);
    return true;
  }
  static constexpr auto kPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
      t[2 * i] = static_cast<char>('0' + i / 10);
      t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
  }();
  void putPair(std::uint32_t x) {
    std::memcpy(p_, &kPairs[2 * x], 2);
    p_ += 2;
  }
  // Exactly five digits, zeros in front.
  void putFive(std::uint32_t x) {
    *p_++ = static_cast<char>('0' + x / 10000);
    x %= 10000;
    putPair(x / 100);
    putPair(x % 100);
  }
  // Below 100000, without leading zeros.
  void putShort(std::uint32_t x) {
    if (x < 10) {
      *p_++ = static_cast<char>('0' + x);
    } else if (x < 100) {
      putPair(x);
    } else if (x < 1000) {
      *p_++ = static_cast<char>('0' + x / 100);
      putPair(x % 100);
    } else if (x < 10000) {
      putPair(x / 100);
      putPair(x % 100);
    } else {
      putFive(x);
    }
  }
  static constexpr size_t kBuffer = 64 * 1024;
  void flush() {
    out_.append(buffer_.get(), static_cast<size_t>(p_ - buffer_.get()));
    p_ = buffer_.get();
  }

  std::string& out_;
  std::unique_ptr<char[]> buffer_;
  char* p_ = nullptr;
  char* end_ = nullptr;
};

// Whether text begins with prefix (no longer than text); a word at a time, since every path
// of a system is compared with the same base.
inline bool samePrefix(std::string_view text, std::string_view prefix) {
  size_t n = prefix.size();
  if (n < 8) return text.compare(0, n, prefix) == 0;
  std::uint64_t diff = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    diff |= scan_detail::load8(text.data() + i) ^ scan_detail::load8(prefix.data() + i);
  if (i < n)
    diff |= scan_detail::load8(text.data() + n - 8) ^ scan_detail::load8(prefix.data() + n - 8);
  return diff == 0;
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
  void tree(TextSink& out, const KRVNode& root, int baseLevel,
            const std::unordered_set<const KRVNode*>* subset) const;

 private:
  void optionSection(std::string& out, std::string_view name, bool always) const;
  void nodeLine(TextSink& out, const KRVNode& node, int level) const;
  void fileLine(TextSink& out, const OFileNode& node) const;
  void kindField(TextSink& out, const OFileNode& node) const;
  void appendPath(TextSink& out, std::string_view path) const;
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

void Writer::appendPath(TextSink& out, std::string_view path) const {
  if (path.empty()) {
    out.room(kUnconnected.size());
    out.put(kUnconnected);
    return;
  }
  if (path[0] == '$' || dirs_.absolutePath) {
    out.quoted(path);
    return;
  }
  // Most documents lie below the base: their relative path is a tail of the stored one.
  std::string_view b = base_;
  if (b.size() > 1 && path.size() > b.size() + 1 && samePrefix(path, b) && path[b.size()] == '/') {
    out.quoted(path.substr(b.size() + 1));
    return;
  }
  out.quoted(makeRelative(path, base_));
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
      case SectionKind::kTree: {
        out.append("[DIAGRAMS]\n");
        TextSink sink(out);
        for (const auto& root : system_.roots()) tree(sink, *root, 0, subset);
        break;
      }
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
void Writer::tree(TextSink& out, const KRVNode& root, int baseLevel,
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
        out.room(32);
        out.number(item.level);
        out.put(" 38 ");
        out.quoted(g.name);
        out.room(1);
        out.put(' ');
        out.quoted(storedPath(g.path));
        out.room(40);
        out.put(" 0 ");
        out.number(g.timeStamp);
        out.put(" - \"\"\n");
        nodeLine(out, node, item.level);
        continue;  // the subtree lives in the group file
      }
      nodeLine(out, node, item.level);
      childLevel = item.level + 1;
    }
    for (size_t i = node.childCount(); i-- > 0;) stack.push_back({node.child(i), childLevel});
  }
}

void Writer::nodeLine(TextSink& out, const KRVNode& node, int level) const {
  out.room(64);
  out.number(level);
  out.put(' ');
  out.number(node.typeCode());
  out.put(' ');
  const KRVNode* selected = system_.selectedNode();
  bool full = !groupFile_;
  switch (node.kind()) {
    case NodeKind::kInstance: {
      const auto& n = static_cast<const InstanceNode&>(node);
      out.quoted(n.name());
      out.room(1);
      out.put(' ');
      out.quoted(n.firstText, true);
      out.room(1);
      out.put(' ');
      out.quoted(n.secondText, true);
      out.room(4);
      out.put(n.flag ? " 1\n" : " 0\n");
      return;
    }
    case NodeKind::kModule: {
      const auto& n = static_cast<const ModuleNode&>(node);
      out.quoted(n.name());
      out.room(40);
      if (groupFile_) {
        out.put(" - 0\n");
        return;
      }
      out.put(" - ");
      out.number(flagsWord(n, full, n.chapterMarker() ? 1 : 0, selected));
      out.put(" 0 ");
      out.quoted(n.extraText);
      out.room(1);
      out.put('\n');
      return;
    }
    case NodeKind::kBookmark: {
      const auto& n = static_cast<const BookmarkNode&>(node);
      out.quoted(n.name());
      out.room(1);
      out.put(' ');
      out.quoted(
          convertReferenceFile(n.reference, [this](std::string_view f) { return storedPath(f); }));
      out.room(40);
      out.put(' ');
      out.number(flagsWord(n, full, 0, selected));
      out.put(" 0 0 \"\"\n");
      return;
    }
    default:
      fileLine(out, static_cast<const OFileNode&>(node));
  }
}

void Writer::fileLine(TextSink& out, const OFileNode& node) const {
  out.quoted(node.name());
  out.room(1);
  out.put(' ');
  appendPath(out, node.fileName());
  int marker = node.kind() == NodeKind::kDiagram ? (node.flags() & 1) : 0;
  int flags = flagsWord(node, !groupFile_, marker, system_.selectedNode());
  if (groupFile_ && node.hasFileState()) flags |= 128;
  out.room(64);
  out.put(' ');
  out.number(flags);
  out.put(' ');
  out.number(groupFile_ ? std::uint64_t{0} : node.timeStamp());
  out.put(' ');
  kindField(out, node);
  out.room(4);
  out.put(' ');
  if (!node.hasLinks()) {
    out.put("\"\"\n");
    return;
  }
  out.quoted(linkList(node, 0), true);
  std::string second = linkList(node, 1);
  if (!second.empty()) {
    out.room(1);
    out.put(' ');
    out.quoted(second, true);
  }
  out.room(1);
  out.put('\n');
}

// The name of the first page among the document's pages, else of a page that directly
// follows it. Only adjacent siblings are looked at, so a long sibling list costs nothing.
const std::string* firstPageName(const KRVNode& node, const KRVNode* next) {
  for (size_t i = 0; i < node.childCount(); ++i)
    if (node.child(i)->kind() == NodeKind::kPage) return &node.child(i)->name();
  if (next && next->kind() == NodeKind::kPage) return &next->name();
  return nullptr;
}

void Writer::kindField(TextSink& out, const OFileNode& node) const {
  if (carriesDocName(node)) {
    out.quoted(node.docName());
    return;
  }
  auto* pageField = const_cast<OFileNode&>(node).pageNameField();
  if (!pageField) {
    out.room(1);
    out.put('-');
    return;
  }
  const std::string* found = firstPageName(node, nextSibling_);
  const std::string& page = found ? *found : *pageField;
  if (node.kind() == NodeKind::kArea) {
    std::string field = std::to_string(static_cast<const AreaNode&>(node).chapterNumber());
    if (!page.empty()) field += " " + page;
    out.quoted(field);
  } else if (node.kind() == NodeKind::kMSC) {
    out.quoted(page.empty() ? std::string_view("-") : std::string_view(page));
  } else {
    out.quoted(page);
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
  {
    TextSink sink(out);
    w.tree(sink, top, 0, nullptr);
  }
  return out;
}

namespace {

// Writes text to path unless the file holds exactly that already, so that saving an unchanged
// system changes no file, not even a time stamp.
bool writeIfChanged(const std::string& path, const std::string& text, std::string* err) {
  if (fileHolds(path, text)) return true;
  return writeFileAtomically(path, text, err);
}

// Where a group file goes when the system is saved under a base other than the one it was read
// with: at the same place relative to the new base, so the new system gets copies of its own
// and no file of the original system is written. A group file that the original names by a
// path that does not move with it gets its copy beside the new system file.
std::string movedGroupPath(const std::string& groupPath, const std::string& oldBase,
                           const std::string& newBase, const std::string& newSystemFile) {
  std::string moved = makeAbsolute(makeRelative(groupPath, oldBase), newBase);
  if (moved != groupPath) return moved;
  size_t slash = groupPath.rfind('/');
  return directoryOf(newSystemFile) + "/" + groupPath.substr(slash + 1);
}

}  // namespace

bool saveSystemFile(KRVSystem& system, const std::string& path, std::string* err,
                    std::vector<std::string>* keptBack) {
  const bool renamed = !system.systemFileName().empty();
  const std::string oldBase = system.pathBase();
  system.setSystemFileName(makeAbsolute(path, currentDirectory()));
  const std::string base = system.pathBase();
  std::vector<KRVNode*> tops;
  system.walk([&tops](KRVNode& n) {
    if (n.group()) tops.push_back(&n);
    return true;
  });
  for (KRVNode* top : tops) {
    GroupRecord& g = *top->group();
    if (g.incomplete) {
      // The new system file refers to the file as it stands, which keeps what it holds.
      if (keptBack)
        keptBack->push_back(
            substituteArgs("Group file %1 not saved: it could not be read completely", {g.path}));
      continue;
    }
    std::string groupPath = makeAbsolute(expandDollarPath(g.path), renamed ? oldBase : base);
    if (renamed && oldBase != base && !g.path.starts_with('$')) {
      groupPath = movedGroupPath(groupPath, oldBase, base, system.systemFileName());
      g.path = groupPath;
    }
    if (!writeIfChanged(groupPath, writeGroupFile(system, *top), err)) return false;
    struct stat st;
    if (::stat(groupPath.c_str(), &st) == 0) g.timeStamp = static_cast<std::uint64_t>(st.st_mtime);
  }
  return writeIfChanged(system.systemFileName(), writeSystemFile(system), err);
}

}  // namespace krv
