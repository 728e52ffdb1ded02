#include "model/SystemFileReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/AtomicFile.h"
#include "app/MemoryPages.h"
#include "app/StringCatalog.h"
#include "model/GroupRows.h"
#include "model/LinkPaths.h"
#include "model/NodeFactory.h"
#include "model/NodeOperations.h"
#include "model/SystemFileSections.h"
#include "model/SystemPaths.h"
#include "model/TokenScanner.h"

namespace krv {

namespace {

// What a read makes besides the nodes (names and paths longer than a short string, child
// lists) takes about three bytes for each byte of the file.
constexpr size_t kHeapPerFileByte = 3;

constexpr std::string_view kOperatorText =
    "\nThe SDL system you have just opened has been created using a previous\nversion of "
    "Vantril.\n\nIn Vantril 4.2 the size of code generated from SDL operators has been\n"
    "significantly reduced through the means of a new code generation scheme.\n\nThis new code "
    "generation scheme will cause backward compatibility problems\nwhen you use inline C code to "
    "call the C functions generated for the SDL\noperators. Compatibility problems will show up "
    "as warnings or errors when\ncompiling the generated code.\n\nMIP Vantril 4.2 had a backward "
    "compatible mode that could be activated when\ngenerating code ('Generate old-style SDL "
    "Operator code').\nHowever, this option has been removed in this release.\n\nPlease look in "
    "the manual (\"Abstract Data Types\" in chapter 57,\n\"The Ctaldris/Cvorn SDL to C "
    "Compiler\") for more information on how to\nupdate your code to resolve incompatibility "
    "problems.\n";

// Hands out the trimmed, non-empty lines of a text without copying them, or of a file read a
// block at a time, so that a batch run never holds the whole file text beside the nodes made
// from it. A line handed out stays valid until the next call.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  // The block is taken at the first read, not here: a large system's read readies the heap
  // for large pages first, and a block taken from it then costs no faults of its own.
  // A look for the header gives a smaller first block: the header is the first line, and the
  // read proper reads the file again from the top.
  LineReader(int fd, size_t fileSize, size_t firstBlock = kBlock)
      : fd_(fd), blockSize_(std::min(firstBlock, fileSize + 1)) {}
  bool next(std::string_view* line) {
    for (;;) {
      while (pos_ < text_.size()) {
        const char* base = text_.data() + pos_;
        size_t left = text_.size() - pos_;
        const void* nl = std::memchr(base, '\n', left);
        // A line cut by the end of the block is taken whole after the next block is read.
        if (!nl && fd_ >= 0 && !ended_) break;
        size_t len = nl ? static_cast<size_t>(static_cast<const char*>(nl) - base) : left;
        pos_ += len + (nl ? 1 : 0);
        std::string_view l = trimView(std::string_view(base, len));
        if (!l.empty()) {
          *line = l;
          return true;
        }
      }
      if (fd_ < 0 || ended_) return false;
      refill();
    }
  }
  // The reason a file could not be read to its end (errno), or 0.
  int readError() const { return readError_; }

 private:
  static constexpr size_t kBlock = 256 * 1024;

  // Keeps the unfinished line at the front and reads behind it; a line longer than the block
  // makes the block grow.
  void refill() {
    size_t kept = text_.size() - pos_;
    if (!block_) {
      block_ = std::make_unique_for_overwrite<char[]>(blockSize_);
    } else if (kept == blockSize_) {
      auto wider = std::make_unique_for_overwrite<char[]>(blockSize_ * 2);
      std::memcpy(wider.get(), block_.get(), kept);
      block_ = std::move(wider);
      blockSize_ *= 2;
    } else if (kept > 0 && pos_ > 0) {
      std::memmove(block_.get(), block_.get() + pos_, kept);
    }
    for (;;) {
      ssize_t n = ::read(fd_, block_.get() + kept, blockSize_ - kept);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ended_ = true;
        if (n < 0) readError_ = errno;
      } else {
        kept += static_cast<size_t>(n);
      }
      break;
    }
    text_ = std::string_view(block_.get(), kept);
    pos_ = 0;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int fd_ = -1;
  bool ended_ = false;
  int readError_ = 0;
  size_t blockSize_ = 0;
  std::unique_ptr<char[]> block_;
};

// A listing's records, appended in blocks that never move and read once in order. A listing of
// a large system is a few megabytes filled at once: large pages fault once each, where a vector
// that doubles would copy itself and fault a small page at a time.
class ListedRecords {
 public:
  enum class How : std::uint8_t {
    kFile,      // a path of a tree line, made absolute against the base of its read when written
    kDocument,  // the same for a document line, whose path was expanded as read
    kDollar,    // a "$" reference as read, expanded when written
    kGroup,     // where the files of group number base go
  };
  struct Record {
    How how;
    std::uint32_t base;
    std::string_view text;
  };

  ListedRecords() = default;
  ListedRecords(const ListedRecords&) = delete;
  ListedRecords& operator=(const ListedRecords&) = delete;
  ~ListedRecords() {
    for (const Block& b : blocks_) {
      if (b.large)
        releasePoolMemory(b.memory, b.size);
      else
        std::free(b.memory);
    }
  }

  void add(How how, std::uint32_t base, std::string_view text) {
    const size_t bytes = sizeof(Header) + roundUp(text.size());
    if (static_cast<size_t>(end_ - at_) < bytes) addBlock(bytes);
    Header h{text.size(), base, how};
    std::memcpy(at_, &h, sizeof h);
    if (!text.empty()) std::memcpy(at_ + sizeof h, text.data(), text.size());
    at_ += bytes;
    blocks_.back().used = static_cast<size_t>(at_ - blocks_.back().memory);
    ++count_;
  }
  size_t size() const { return count_; }

  // Hands the records numbered from up to to, in the order they were added, to visit.
  template <typename Visit>
  void forEach(size_t from, size_t to, Visit&& visit) const {
    size_t n = 0;
    for (const Block& b : blocks_) {
      for (const char* p = b.memory; p < b.memory + b.used && n < to; ++n) {
        Header h;
        std::memcpy(&h, p, sizeof h);
        if (n >= from) visit(Record{h.how, h.base, std::string_view(p + sizeof h, h.length)});
        p += sizeof h + roundUp(h.length);
      }
    }
  }

 private:
  struct Header {
    size_t length;
    std::uint32_t base;
    How how;
  };
  struct Block {
    char* memory;
    size_t size;
    size_t used;
    bool large;
  };
  static constexpr size_t kFirstBlock = 16 * 1024;
  static size_t roundUp(size_t n) { return (n + alignof(Header) - 1) & ~(alignof(Header) - 1); }

  // A small system's listing stays in the first block; a large one's takes large pages.
  void addBlock(size_t atLeast) {
    Block b{nullptr, 0, 0, false};
    if (blocks_.empty() || atLeast > kLargePage) {
      b.size = std::max(kFirstBlock, atLeast);
      b.memory = static_cast<char*>(std::malloc(b.size));
    } else {
      b.size = kLargePage;
      b.memory = static_cast<char*>(allocatePoolMemory(b.size));
      b.large = true;
    }
    if (!b.memory) throw std::bad_alloc();
    blocks_.push_back(b);
    at_ = b.memory;
    end_ = b.memory + b.size;
  }

  std::vector<Block> blocks_;
  char* at_ = nullptr;
  char* end_ = nullptr;
  size_t count_ = 0;
};

struct ReadMode {
  bool isMain = true;
  bool reportMissing = true;
  bool resolveLinks = true;
  bool optionsOnly = false;  // an options file: no header, only the importable option sections
  // Only the documents' files are wanted (-files): the tree is walked as it is read instead of
  // made, and links are not resolved. A listing of a large system then costs a few bytes a
  // document instead of a node each.
  bool listFiles = false;
};

class Reader {
 public:
  Reader(KRVSystem& system, ReadMode mode, KWOutputStream& log)
      : system_(system), mode_(mode), log_(log), startedEmpty_(system.roots().empty()) {}
  SystemReadStatus run(std::string_view text, std::string* messages);
  // Reads what lines hands out; size is the file's, to ready the memory for what it makes.
  SystemReadStatus run(LineReader& lines, size_t size, std::string* messages);
  // Reads at most budget further lines; true once the text has ended or a fatal error stopped
  // the read.
  bool readLines(LineReader& lines, size_t budget);
  bool readHeader(LineReader& lines, std::string* messages, bool* reported);
  // After the last line: the status of the whole read, with the version reports.
  SystemReadStatus finishRead(bool reported);
  // The lines of [DIAGRAMS] read so far.
  size_t treeLines() const { return treeLines_; }
  // After a listing read: the files listed, in tree order, each group file's under its node.
  void writeListed(KWOutputStream& out) const { writeListed(out, 0, listed_.size()); }

 private:
  // What the lines of the section being read are.
  enum class In { kNothing, kSkipped, kTree, kDocuments, kDrives, kOptions };
  void beginSection(std::string_view line);
  void sectionLine(std::string_view line);
  void optionLine(std::string_view line);
  void driveLine(std::string_view line);
  void beginTree(bool documents);
  bool treeLine(std::string_view line);
  void documentLine(std::string_view line);
  bool fileLine(TokenScanner& s, KRVNode& node);
  KRVNode* place(int level, std::unique_ptr<KRVNode> node, bool hasFlags);
  int depthFor(int level, bool haveLast);
  bool listLine(int level, int code, TokenScanner& s);
  void placeListed(int depth, ListedRecords::How how, std::string_view file);
  void closeListedGroups(int depth);
  void readListedGroups();
  void writeListed(KWOutputStream& out, size_t from, size_t to) const;
  void finish();
  void resolvePaths();
  void readGroups();

 public:
  static std::unique_ptr<KRVSystem> readGroup(KRVSystem& system, KRVNode& top, KWOutputStream& log,
                                              std::vector<OFileNode*>* owners);

 private:
  // Reads the group file of group into a forest of its own and hands forest and reader to use;
  // false when it could not be read at all, the group then marked incomplete.
  template <typename Use>
  static bool readGroupFile(KRVSystem& system, GroupRecord& group, KWOutputStream& log,
                            bool listing, Use&& use);

  KRVSystem& system_;
  ReadMode mode_;
  KWOutputStream& log_;
  double version_ = 0;
  bool version30_ = false;
  bool hasTimeStamps_ = true;
  bool fatal_ = false;
  In in_ = In::kNothing;
  SectionHandler* handler_ = nullptr;         // of the option section being read
  std::vector<std::string>* kept_ = nullptr;  // its lines, when no handler owns it
  size_t treeLines_ = 0;
  std::array<int, 16> seen_{};
  KRVNode* last_ = nullptr;
  int lastDepth_ = 0;
  KRVNode* sectionRoot_ = nullptr;  // the chapter root of a version 3.0 section
  std::unique_ptr<GroupRecord> pendingGroup_;
  // Relative paths are made absolute as they are read, against the base in force then; a base
  // that changes later (a directory section after the tree) is applied when reading ends.
  struct ResolvedFile {
    OFileNode* node;
    size_t base;
  };
  std::vector<ResolvedFile> relativeFiles_;
  std::vector<std::string> bases_;
  std::vector<OFileNode*> linkOwners_;
  std::vector<BookmarkNode*> bookmarks_;
  std::vector<KRVNode*> groupTops_;
  // A system read from nothing has no group rows yet (they are never written), so only the
  // nodes that carry a group need one; that spares a big system a walk of every node.
  bool startedEmpty_;
  std::string scratch_;
  std::string absolute_;
  std::string token_;

  // A listing read's files, in the order of the tree it did not make.
  struct ListedGroup {
    std::unique_ptr<GroupRecord> record;
    int depth;          // of its node: the group's files follow that node's subtree
    std::string files;  // one a line, as written
  };
  ListedRecords listed_;
  std::string listedBase_;  // the base in force when the read ended
  std::vector<ListedGroup> listedGroups_;
  std::vector<size_t> openGroups_;  // of nodes whose subtree is still being read
  bool listedAny_ = false;
  // Where the first two roots' files begin: a group file's own files are those below its
  // first root.
  std::array<size_t, 2> rootStarts_{};
  size_t rootsListed_ = 0;
  bool firstRootListed_ = false;  // the first root is a document with a file
};

bool Reader::readHeader(LineReader& lines, std::string* messages, bool* reported) {
  std::string_view line;
  while (lines.next(&line)) {
    size_t at = line.find(kSystemTag);
    if (at == std::string_view::npos) continue;
    std::string_view text = trimView(line.substr(at + kSystemTag.size()));
    // from_chars reads "." as the decimal point whatever the user's locale says.
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    if (!std::isfinite(v)) v = 0;
    version_ = v;
    version30_ = std::fabs(v - 3.0) < 0.005;
    hasTimeStamps_ = v >= 3.2 - 0.005;
    bool other = std::fabs(v - (kVersionMajor + kVersionMinor / 10.0)) > 0.01;
    if (other) system_.setVersionChanged(true);
    if (other && !system_.quietVersion()) {
      *messages += formatMessage(2286,
                                 "Opening %1 system file.\nThe system file will be saved "
                                 "in %2 format.\n",
                                 {text, kVersionText});
      if (v < 4.3 - 0.005) *messages += formatMessage(2287, kOperatorText);
      *reported = true;
    }
    return true;
  }
  *messages += formatMessage(2284, "Unrecognized file format: %1* tag not present.", {kSystemTag});
  return false;
}

SystemReadStatus Reader::run(std::string_view text, std::string* messages) {
  LineReader lines(text);
  return run(lines, text.size(), messages);
}

SystemReadStatus Reader::run(LineReader& lines, size_t size, std::string* messages) {
  system_.setSizeHint(size);
  if (mode_.isMain && !mode_.listFiles) prepareHeapFor(size * kHeapPerFileByte);
  bool reported = false;
  if (!readHeader(lines, messages, &reported)) {
    return SystemReadStatus::kNoHeader;
  }
  (void)readLines(lines, SIZE_MAX);
  // A file that could not be read to its end is not the system: what came of it is dropped.
  if (lines.readError() != 0) {
    *messages += system_.systemFileName() + ": " + std::strerror(lines.readError());
    return SystemReadStatus::kNoHeader;
  }
  return finishRead(reported);
}

SystemReadStatus Reader::finishRead(bool reported) {
  if (fatal_) {
    return SystemReadStatus::kTreeError;
  }
  finish();
  return reported ? SystemReadStatus::kVersionReport : SystemReadStatus::kRead;
}

bool Reader::readLines(LineReader& lines, size_t budget) {
  std::string_view line;
  for (size_t n = 0; n < budget; ++n) {
    if (fatal_ || !lines.next(&line)) return true;
    if (line[0] == '[')
      beginSection(line);
    else
      sectionLine(line);
  }
  return fatal_;
}

void Reader::sectionLine(std::string_view line) {
  switch (in_) {
    case In::kNothing:  // a stray line outside any section
    case In::kSkipped:
      return;
    case In::kTree:
      ++treeLines_;
      if (!treeLine(line)) fatal_ = true;
      return;
    case In::kDocuments:
      ++treeLines_;
      return documentLine(line);
    case In::kDrives:
      return driveLine(line);
    case In::kOptions:
      return optionLine(line);
  }
}

void Reader::beginSection(std::string_view line) {
  in_ = In::kSkipped;
  const SectionInfo* info = findSection(line);
  if (!info || (mode_.optionsOnly && !info->inOptionsFile)) {
    if (!info)
      reportMessage(log_, kLogWarning, 2300,
                    formatMessage(2300, "Ignoring unrecognized section: %1\n", {line}));
    return;
  }
  size_t index = static_cast<size_t>(info - systemFileSections().data());
  if (++seen_[index] > 1)
    reportMessage(log_, kLogWarning, info->repeatNumber,
                  info->repeatNumber ? formatMessage(info->repeatNumber, info->repeatText)
                                     : std::string(info->repeatText));
  switch (info->kind) {
    case SectionKind::kTree:
      beginTree(false);
      in_ = In::kTree;
      break;
    case SectionKind::kDocuments:
      beginTree(true);
      in_ = In::kDocuments;
      break;
    case SectionKind::kDrives:
      if (mode_.isMain) in_ = In::kDrives;
      break;
    case SectionKind::kOptions: {
      std::string name(info->name);
      handler_ = system_.sectionHandler(name);
      kept_ = handler_ ? nullptr : &system_.keptSections()[name];
      in_ = In::kOptions;
      break;
    }
  }
}

void Reader::optionLine(std::string_view l) {
  size_t eq = l.find('=');
  if (eq == std::string_view::npos) {
    reportMessage(log_, kLogWarning, 0, substituteArgs("Malformed option line\n\"%1\"\n", {l}));
    return;
  }
  if (kept_) {
    kept_->emplace_back(l);
    return;
  }
  std::string_view key = trimView(l.substr(0, eq));
  std::string_view value = unquoteValue(trimView(l.substr(eq + 1)), &scratch_);
  handler_->readLine(key, value, log_);
}

void Reader::driveLine(std::string_view line) {
  TokenScanner s(line);
  DriveMapping m;
  bool ok = s.nextString(&m.drive) && s.nextString(&m.path) && s.atEnd();
  if (!ok) {
    std::string reason =
        substituteArgs("The line \"%1\" is not a drive followed by a path", {line});
    reportMessage(log_, kLogError, 2299,
                  formatMessage(2299,
                                "when parsing [DRIVES] section\n%1\nUse the PC Drives dialog "
                                "to correct the problem.\n\n",
                                {reason}));
    return;
  }
  system_.drives().push_back(std::move(m));
}

void Reader::beginTree(bool documents) {
  sectionRoot_ = nullptr;
  std::string base = system_.pathBase();
  if (bases_.empty() || bases_.back() != base) bases_.push_back(std::move(base));
  if (version30_) {
    auto chapter = NodeFactory::forType(kTypeArea);
    chapter->setName(documents ? "Associated Documents" : "Diagram Structure");
    chapter->setDisplayState(true, true);
    sectionRoot_ = system_.addRoot(std::move(chapter));
    last_ = sectionRoot_;
    lastDepth_ = 0;
    if (mode_.listFiles) {
      // The chapter is made, not placed from a line: a group reference waits for the next one.
      std::unique_ptr<GroupRecord> pending = std::move(pendingGroup_);
      placeListed(0, ListedRecords::How::kFile, {});
      pendingGroup_ = std::move(pending);
    }
  }
}

// A version 3.0 document line: index, type, name, file, and a further integer.
void Reader::documentLine(std::string_view line) {
  TokenScanner s(line);
  int index = 0;
  int type = 0;
  s.nextInt(&index);
  s.nextInt(&type);
  const int nodeType = type == kTypeMSC || type == kTypeSubMSC ? type : type % 100;
  std::string name;
  std::string file;
  s.nextString(&name);
  s.nextString(&file);
  if (mode_.listFiles) {
    // The group reference code makes no node of its own, so the line becomes a diagram.
    bool isFile = NodeFactory::makesFileNode(nodeType) || nodeType == kTypeGroupReference;
    if (isFile) file = expandDollarPath(file);
    if (!isFile || file == kUnconnected || file == "-") file.clear();
    int depth = depthFor(0, listedAny_);
    if (depth >= 0) placeListed(depth, ListedRecords::How::kDocument, file);
    return;
  }
  auto node = NodeFactory::forType(nodeType);
  if (!node) node = NodeFactory::forType(0);
  node->setName(name);
  auto* f = asFileNode(node.get());
  bool connected = false;
  if (f) {
    f->setDocName(name);
    file = expandDollarPath(file);
    connected = !file.empty() && file != kUnconnected && file != "-";
    if (connected) f->setFileName(makeAbsolute(file, bases_.back()));
  }
  node->setDisplayState(true, true);
  if (place(0, std::move(node), true) && connected)
    relativeFiles_.push_back({f, bases_.size() - 1});
}

bool Reader::treeLine(std::string_view line) {
  TokenScanner s(line);
  int level = 0;
  int code = 0;
  s.nextInt(&level);
  s.nextInt(&code);
  if (code >= 0 && code < kInstanceCodeBase && code % 100 == kTypeGroupReference) {
    auto group = std::make_unique<GroupRecord>();
    s.nextString(&group->name);
    s.nextString(&group->path);
    long long zero = 0;
    s.nextInt(&zero);
    s.nextUnsigned(&group->timeStamp);
    if (mode_.isMain) pendingGroup_ = std::move(group);
    return true;
  }
  if (mode_.listFiles) return listLine(level, code, s);
  std::unique_ptr<KRVNode> node = NodeFactory::forTypeCode(code);
  bool hasFlags = true;
  bool relative = false;
  BookmarkNode* bookmarkNode = nullptr;
  std::string& t = token_;
  if (node->kind() == NodeKind::kInstance) {
    auto* instance = static_cast<InstanceNode*>(node.get());
    s.nextString(&t);
    instance->setName(t);
    s.nextString(&instance->firstText);
    s.nextString(&instance->secondText);
    long long flag = 0;
    s.nextInt(&flag);
    instance->flag = flag != 0;
    hasFlags = false;
  } else if (node->kind() == NodeKind::kModule) {
    auto* module = static_cast<ModuleNode*>(node.get());
    s.nextString(&t);
    module->setName(t);
    s.nextString(&t);  // "-"
    int flags = 0;
    s.nextInt(&flags);
    module->setFlags(flags);
    long long zero = 0;
    s.nextInt(&zero);
    s.nextString(&module->extraText);
  } else if (node->kind() == NodeKind::kBookmark) {
    auto* bookmark = static_cast<BookmarkNode*>(node.get());
    s.nextString(&t);
    bookmark->setName(t);
    s.nextString(&bookmark->reference);
    int flags = 0;
    s.nextInt(&flags);
    bookmark->setFlags(flags);
    bookmarkNode = bookmark;
  } else {
    relative = fileLine(s, *node);
  }
  if (hasFlags) {
    int flags = node->flags();
    node->setDisplayState((flags & 4) == 0, (flags & 2) == 0);
  }
  auto* file = relative ? static_cast<OFileNode*>(node.get()) : nullptr;
  KRVNode* placed = place(level, std::move(node), hasFlags);
  if (!placed) return !fatal_;
  if (file) relativeFiles_.push_back({file, bases_.size() - 1});
  if (OFileNode* f = asFileNode(placed); f && f->hasPendingLinks()) linkOwners_.push_back(f);
  if (bookmarkNode) bookmarks_.push_back(bookmarkNode);
  return true;
}

// Reads the fields of a file line; true when the node got a path that still has to be resolved.
bool Reader::fileLine(TokenScanner& s, KRVNode& node) {
  auto& f = static_cast<OFileNode&>(node);
  std::string_view v;
  s.nextView(&v, &scratch_);
  f.setName(std::string(v));
  f.shareDocName();
  s.nextView(&v, &scratch_);
  bool relative = false;
  if (!v.empty() && v != kUnconnected && v != "-") {
    relative = v[0] != '$';
    f.setFileName(relative ? makeAbsolute(v, bases_.back(), true) : std::string(v));
  }
  int flags = 0;
  s.nextInt(&flags);
  f.setFlags(flags);
  if (hasTimeStamps_) {
    std::uint64_t stamp = 0;
    s.nextUnsigned(&stamp);
    f.setTimeStamp(stamp);
  }
  s.nextView(&v, &scratch_);
  if (carriesDocName(f)) {
    if (v != f.name()) f.setDocName(std::string(v));
  } else if (f.kind() == NodeKind::kArea) {
    auto* area = static_cast<AreaNode*>(&f);
    long number = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
    area->setChapterNumber(ec == std::errc() ? number : 0);
    std::string_view rest =
        trimView(std::string_view(p, static_cast<size_t>(v.data() + v.size() - p)));
    *area->pageNameField() = rest;
  } else if (std::string* page = f.pageNameField()) {
    *page = f.kind() == NodeKind::kMSC && v == "-" ? std::string_view() : v;
  }
  std::string_view first;
  std::string_view second;
  s.nextView(&first, &scratch_);
  s.nextView(&second, &token_);
  if (!first.empty() || !second.empty()) f.setPendingLinks(std::string(first), std::string(second));
  return relative;
}

// The depth a tree line of level goes to, or -1 when it cannot be placed: the tree has no root
// to hang it under yet (fatal), or it is more than one level below the line before.
int Reader::depthFor(int level, bool haveLast) {
  int depth = level + (sectionRoot_ ? 1 : 0);
  if (level <= 0) depth = sectionRoot_ ? 1 : 0;
  if (depth == 0) return 0;
  if (!haveLast) {
    reportMessage(log_, kLogError, 2308,
                  formatMessage(2308, "[DIAGRAM] section does not start at root level\n"));
    fatal_ = true;
    return -1;
  }
  if (depth > lastDepth_ + 1) {
    reportMessage(log_, kLogError, 2307, formatMessage(2307, "Tree level incorrect\n"));
    pendingGroup_.reset();
    return -1;
  }
  return depth;
}

KRVNode* Reader::place(int level, std::unique_ptr<KRVNode> node, bool hasFlags) {
  int depth = depthFor(level, last_ != nullptr);
  if (depth < 0) return nullptr;
  KRVNode* raw = node.get();
  if (depth == 0) {
    last_ = system_.addRoot(std::move(node));
    lastDepth_ = 0;
  } else {
    KRVNode* parent = last_;
    for (int d = lastDepth_; d > depth - 1; --d) parent = parent->parentNode();
    if (!hasFlags) node->setDisplayState(true, parent->expanded());
    std::unique_ptr<KWTreeNode> owned = std::move(node);
    (void)parent->insert(owned, KWTreeNode::kLastChild);
    last_ = raw;
    lastDepth_ = depth;
  }
  if (pendingGroup_) {
    raw->setGroup(std::move(pendingGroup_));
    groupTops_.push_back(raw);
  }
  if (mode_.isMain && hasFlags && (raw->flags() & 8)) system_.setSelectedNode(raw);
  return raw;
}

// A tree line of a listing read: only a document's file is wanted, the fourth field, which
// fileLine gives the node.
bool Reader::listLine(int level, int code, TokenScanner& s) {
  std::string_view file;
  ListedRecords::How how = ListedRecords::How::kFile;
  if (NodeFactory::makesFileNode(code)) {
    s.nextView(&file, &scratch_);  // the name
    s.nextView(&file, &token_);
    if (file == kUnconnected || file == "-") file = {};
    if (!file.empty() && file[0] == '$') how = ListedRecords::How::kDollar;
  }
  int depth = depthFor(level, listedAny_);
  if (depth >= 0) placeListed(depth, how, file);
  return !fatal_;
}

// A listing read's counterpart of place(): the file of the node at depth is listed where a walk
// of the tree would meet it. A group's files come after its node's whole subtree, where the tree
// read appends them, so they are placed once a line leaves that subtree.
void Reader::placeListed(int depth, ListedRecords::How how, std::string_view file) {
  closeListedGroups(depth);
  if (depth == 0 && rootsListed_++ < rootStarts_.size())
    rootStarts_[rootsListed_ - 1] = listed_.size();
  if (!file.empty()) {
    listed_.add(how, static_cast<std::uint32_t>(bases_.size() - 1), file);
    if (depth == 0 && rootsListed_ == 1) firstRootListed_ = true;
  }
  if (pendingGroup_) {
    openGroups_.push_back(listedGroups_.size());
    listedGroups_.push_back({std::move(pendingGroup_), depth, {}});
  }
  lastDepth_ = depth;
  listedAny_ = true;
}

void Reader::closeListedGroups(int depth) {
  while (!openGroups_.empty() && listedGroups_[openGroups_.back()].depth >= depth) {
    listed_.add(ListedRecords::How::kGroup, static_cast<std::uint32_t>(openGroups_.back()), {});
    openGroups_.pop_back();
  }
}

void Reader::readListedGroups() {
  for (ListedGroup& group : listedGroups_) {
    (void)readGroupFile(
        system_, *group.record, log_, true, [&group](std::unique_ptr<KRVSystem>, Reader& reader) {
          if (reader.rootsListed_ == 0) return;
          // The group file's own top line is not listed: it stands for the node that refers to it.
          size_t from = reader.rootStarts_[0] + (reader.firstRootListed_ ? 1 : 0);
          size_t to = reader.rootsListed_ > 1 ? reader.rootStarts_[1] : reader.listed_.size();
          if (from >= to) return;
          KWStringOutputStream files;
          reader.writeListed(files, from, to);
          group.files = files.str();
        });
  }
}

void Reader::writeListed(KWOutputStream& out, size_t from, size_t to) const {
  using How = ListedRecords::How;
  std::string path;
  listed_.forEach(from, to, [&](const ListedRecords::Record& r) {
    switch (r.how) {
      case How::kFile:
      case How::kDocument: {
        // Made absolute against the base in force where it was read; a base that a section
        // after the tree changed applies as resolvePaths applies it to the nodes.
        const std::string& readBase = bases_[r.base];
        makeAbsoluteInto(&path, r.text, readBase, r.how == How::kFile);
        if (readBase != listedBase_) path = makeAbsolute(makeRelative(path, readBase), listedBase_);
        out.writeLine(path);
        break;
      }
      case How::kDollar:
        out.writeLine(expandDollarPath(r.text));
        break;
      case How::kGroup: {
        std::string_view files = listedGroups_[r.base].files;
        while (!files.empty()) {
          size_t nl = files.find('\n');
          out.writeLine(files.substr(0, nl));
          files.remove_prefix(nl == std::string_view::npos ? files.size() : nl + 1);
        }
        break;
      }
    }
  });
}

void Reader::resolvePaths() {
  if (relativeFiles_.empty() && bookmarks_.empty()) return;
  std::string base = system_.pathBase();
  for (const ResolvedFile& r : relativeFiles_) {
    const std::string& readBase = bases_[r.base];
    if (readBase != base)
      r.node->setFileName(makeAbsolute(makeRelative(r.node->fileName(), readBase), base));
  }
  for (BookmarkNode* b : bookmarks_) {
    b->reference = convertReferenceFile(b->reference, [&base](std::string_view file) {
      return makeAbsolute(expandDollarPath(file), base);
    });
  }
}

namespace {
// Passes lines on and counts those of error level, to tell a file read with errors.
class ErrorCountingStream final : public KWOutputStream {
 public:
  explicit ErrorCountingStream(KWOutputStream& out) : out_(out) {}
  void append(std::string_view text) override { out_.append(text); }
  void endLine(int level) override {
    if (level >= kLogError) ++errors_;
    out_.endLine(level);
  }
  void clear() override { out_.clear(); }
  void writeLine(std::string_view line) override { out_.writeLine(line); }
  int errors() const { return errors_; }

 private:
  KWOutputStream& out_;
  int errors_ = 0;
};
}  // namespace

template <typename Use>
bool Reader::readGroupFile(KRVSystem& system, GroupRecord& group, KWOutputStream& log, bool listing,
                           Use&& use) {
  std::string base = system.pathBase();
  group.path = makeAbsolute(expandDollarPath(group.path), base);
  std::string text;
  std::string err;
  if (!system.loadFile(group.path, &text, &err)) {
    reportMessage(log, kLogWarning, 0, substituteArgs("Cannot read group file %1\n", {err}));
    group.incomplete = true;
    return false;
  }
  auto forest = std::make_unique<KRVSystem>();
  forest->setSystemFileName(group.path);
  forest->setPathBaseOverride(base);
  std::string messages;
  ReadMode mode{false, false, false, false, listing};
  ErrorCountingStream counted(log);
  Reader reader(*forest, mode, counted);
  SystemReadStatus status = reader.run(text, &messages);
  if (status != SystemReadStatus::kRead && status != SystemReadStatus::kVersionReport) {
    reportMessage(log, kLogWarning, 0, group.path + ": " + messages);
    group.incomplete = true;
    return false;
  }
  group.incomplete = counted.errors() > 0;
  use(std::move(forest), reader);
  return true;
}

// Reads the group file of top into a forest of its own; its first root holds what goes under
// top. A file that cannot be read whole marks the group, so that a save never writes less over
// it; nothing is returned when it could not be read at all.
std::unique_ptr<KRVSystem> Reader::readGroup(KRVSystem& system, KRVNode& top, KWOutputStream& log,
                                             std::vector<OFileNode*>* owners) {
  std::unique_ptr<KRVSystem> read;
  (void)readGroupFile(system, *top.group(), log, false,
                      [&read, owners](std::unique_ptr<KRVSystem> forest, Reader& reader) {
                        // Links of nodes that move into the system are resolved with the
                        // system's; the group file's own top line and any further roots go away
                        // with the forest.
                        if (!forest->roots().empty()) {
                          const KRVNode* stored = forest->roots().front().get();
                          for (OFileNode* owner : reader.linkOwners_)
                            if (owner != stored && forest->rootOf(*owner) == stored)
                              owners->push_back(owner);
                        }
                        read = std::move(forest);
                      });
  return read;
}

// Hangs what the forest's first root holds under top.
void adoptGroupChildren(KRVSystem& forest, KRVNode& top) {
  if (forest.roots().empty()) return;
  KRVNode& stored = *forest.roots().front();
  while (stored.childCount() > 0) {
    std::unique_ptr<KWTreeNode> child = stored.child(0)->detach();
    (void)top.insert(child, KWTreeNode::kLastChild);
  }
}

// Reads each attached group file and hangs the subtree it stores under the group's top node.
void Reader::readGroups() {
  for (KRVNode* top : groupTops_)
    if (auto forest = readGroup(system_, *top, log_, &linkOwners_))
      adoptGroupChildren(*forest, *top);
}

void Reader::finish() {
  if (mode_.reportMissing) {
    for (size_t i = 0; i < systemFileSections().size(); ++i) {
      const SectionInfo& info = systemFileSections()[i];
      if (!info.missingNumber || seen_[i] > 0) continue;
      if (info.kind == SectionKind::kDocuments && !version30_) continue;
      reportMessage(log_, kLogWarning, info.missingNumber,
                    formatMessage(info.missingNumber, info.missingText));
    }
  }
  if (mode_.listFiles) {
    closeListedGroups(0);
    listedBase_ = system_.pathBase();
    if (mode_.isMain) readListedGroups();
    if (rootsListed_ == 0)
      reportMessage(log_, kLogWarning, 2309,
                    formatMessage(2309, "System file contains no root diagram\n"));
    return;
  }
  resolvePaths();
  if (mode_.isMain) {
    readGroups();
    if (startedEmpty_) {
      for (KRVNode* top : groupTops_) placeGroupRow(*top);
    } else {
      placeGroupRows(system_);
    }
  }
  if (mode_.resolveLinks) resolvePendingLinks(system_, linkOwners_, &log_);
  if (system_.roots().empty())
    reportMessage(log_, kLogWarning, 2309,
                  formatMessage(2309, "System file contains no root diagram\n"));
}

}  // namespace

SystemReadStatus readSystemFile(std::string_view text, KRVSystem& system, bool isMainSystem,
                                KWOutputStream& log, std::string* messages) {
  ReadMode mode;
  mode.isMain = isMainSystem;
  Reader reader(system, mode, log);
  return reader.run(text, messages);
}

struct SystemFileReading::State {
  State(KRVSystem& system, KWOutputStream& log, std::string_view text)
      : reader(system, ReadMode{}, log), lines(text) {}
  Reader reader;
  LineReader lines;
};

SystemFileReading::SystemFileReading(std::string_view text, KRVSystem& system, KWOutputStream& log)
    : state_(std::make_unique<State>(system, log, text)) {
  system.setSizeHint(text.size());
  prepareHeapFor(text.size() * kHeapPerFileByte);
}

SystemFileReading::~SystemFileReading() = default;

bool SystemFileReading::start() {
  if (state_->reader.readHeader(state_->lines, &messages_, &reported_)) return true;
  status_ = SystemReadStatus::kNoHeader;
  done_ = true;
  return false;
}

bool SystemFileReading::readSome(size_t lines) {
  if (done_) return true;
  if (!state_->reader.readLines(state_->lines, lines)) return false;
  status_ = state_->reader.finishRead(reported_);
  done_ = true;
  return true;
}

size_t SystemFileReading::documentsRead() const { return state_->reader.treeLines(); }

void readSectionAhead(std::string_view text, std::string_view section, SectionHandler& handler) {
  size_t at = 0;
  // The section header alone on its line (blanks around it allowed).
  while ((at = text.find(section, at)) != std::string_view::npos) {
    size_t lineStart = text.rfind('\n', at);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    if (trimView(text.substr(lineStart, at - lineStart)).empty()) break;
    at += section.size();
  }
  if (at == std::string_view::npos) return;
  size_t next = text.find('\n', at);
  LineReader lines(next == std::string_view::npos ? std::string_view() : text.substr(next + 1));
  std::string scratch;
  std::string_view line;
  while (lines.next(&line) && line[0] != '[') {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    handler.readLine(trimView(line.substr(0, eq)),
                     unquoteValue(trimView(line.substr(eq + 1)), &scratch), nullOutputStream());
  }
}

size_t countDocumentLines(std::string_view text) {
  size_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p < end && *p >= '0' && *p <= '9') ++count;
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (!nl) break;
    p = static_cast<const char*>(nl) + 1;
  }
  return count;
}

namespace {

// Looks for the header in what lines hands out, reading into nothing; the reason (2284) goes to
// *messages when there is none.
bool findHeader(LineReader& lines, std::string* messages) {
  KRVSystem scratch;
  Reader reader(scratch, ReadMode{false, false, false, false}, nullOutputStream());
  std::string said;
  bool reported = false;
  if (reader.readHeader(lines, &said, &reported)) return true;
  if (messages) *messages += said;
  return false;
}

}  // namespace

bool hasSystemFileHeader(std::string_view text, std::string* messages) {
  LineReader lines(text);
  return findHeader(lines, messages);
}

SystemFileStream::~SystemFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool SystemFileStream::open(const std::string& path, std::string* messages) {
  std::string err;
  fd_ = openRegularFile(path, &size_, &err);
  if (fd_ < 0) *messages += err;
  return fd_ >= 0;
}

bool SystemFileStream::hasHeader(std::string* messages) {
  constexpr size_t kHeaderBlock = 4096;  // grows for a longer first line
  LineReader lines(fd_, static_cast<size_t>(size_), kHeaderBlock);
  std::string said;
  bool found = findHeader(lines, &said);
  if (lines.readError() != 0) {
    *messages += std::strerror(lines.readError());
    return false;
  }
  *messages += said;
  // The read proper starts again from the top.
  if (found && ::lseek(fd_, 0, SEEK_SET) != 0) {
    *messages += std::strerror(errno);
    return false;
  }
  return found;
}

SystemReadStatus readSystemFile(SystemFileStream& file, KRVSystem& system, bool isMainSystem,
                                KWOutputStream& log, std::string* messages) {
  ReadMode mode;
  mode.isMain = isMainSystem;
  Reader reader(system, mode, log);
  LineReader lines(file.fd_, static_cast<size_t>(file.size_));
  return reader.run(lines, static_cast<size_t>(file.size_), messages);
}

SystemReadStatus loadSystemFile(const std::string& path, KRVSystem& system, bool isMainSystem,
                                KWOutputStream& log, std::string* messages) {
  SystemFileStream file;
  if (!file.open(path, messages)) return SystemReadStatus::kNoHeader;
  system.setSystemFileName(makeAbsolute(path, currentDirectory()));
  return readSystemFile(file, system, isMainSystem, log, messages);
}

namespace {
SystemReadStatus listFiles(LineReader& lines, size_t size, KRVSystem& system, KWOutputStream& out,
                           KWOutputStream& log, std::string* messages) {
  ReadMode mode;
  mode.resolveLinks = false;
  mode.listFiles = true;
  Reader reader(system, mode, log);
  SystemReadStatus status = reader.run(lines, size, messages);
  if (status == SystemReadStatus::kRead || status == SystemReadStatus::kVersionReport)
    reader.writeListed(out);
  return status;
}
}  // namespace

SystemReadStatus listSystemFiles(const std::string& path, KWOutputStream& out, KWOutputStream& log,
                                 std::string* messages) {
  SystemFileStream file;
  if (!file.open(path, messages)) return SystemReadStatus::kNoHeader;
  KRVSystem system;
  system.setSystemFileName(makeAbsolute(path, currentDirectory()));
  LineReader lines(file.fd_, static_cast<size_t>(file.size_));
  return listFiles(lines, static_cast<size_t>(file.size_), system, out, log, messages);
}

SystemReadStatus listSystemFiles(std::string_view text, KRVSystem& system, KWOutputStream& out,
                                 KWOutputStream& log, std::string* messages) {
  LineReader lines(text);
  return listFiles(lines, text.size(), system, out, log, messages);
}

void readOptionSections(std::string_view text, KRVSystem& system, KWOutputStream& log) {
  ReadMode mode{true, false, false, true};
  Reader reader(system, mode, log);
  LineReader lines(text);
  (void)reader.readLines(lines, SIZE_MAX);
}

bool importOptionsFile(const std::string& path, KRVSystem& system, KWOutputStream& log,
                       std::string* err) {
  std::string text;
  std::string reason;
  if (!readWholeFile(path, &text, &reason)) {
    *err = formatMessage(0, "Cannot open options file\n%1\n", {path});
    return false;
  }
  readOptionSections(text, system, log);
  return true;
}

GroupUpdate updateGroupFile(KRVSystem& system, KRVNode& top, bool force, KWOutputStream& log) {
  GroupRecord* group = top.group();
  if (!group) return GroupUpdate::kFailed;
  std::string path = makeAbsolute(expandDollarPath(group->path), system.pathBase());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    reportMessage(
        log, kLogWarning, 0,
        substituteArgs("Cannot read group file %1\n", {path + ": " + std::strerror(errno)}));
    return GroupUpdate::kFailed;
  }
  auto modified = static_cast<std::uint64_t>(st.st_mtime);
  if (!force && modified == group->timeStamp && !group->incomplete) {
    reportMessage(log, kLogInfo, 0, substituteArgs("No need to update from %1\n", {path}));
    return GroupUpdate::kUnchanged;
  }
  std::vector<OFileNode*> owners;
  std::unique_ptr<KRVSystem> forest = Reader::readGroup(system, top, log, &owners);
  // What the tree holds stays when the file cannot be read: less is never put in its place.
  if (!forest) return GroupUpdate::kFailed;
  reportMessage(log, kLogInfo, 0, substituteArgs("Updating from %1\n", {path}));
  while (top.childCount() > 0) (void)top.child(top.childCount() - 1)->detach();
  adoptGroupChildren(*forest, top);
  placeGroupRows(top);
  group->timeStamp = modified;
  resolvePendingLinks(system, owners, &log);
  return GroupUpdate::kUpdated;
}

}  // namespace krv
