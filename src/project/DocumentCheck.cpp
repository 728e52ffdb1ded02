#include "project/DocumentCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/StringCatalog.h"
#include "diagram/BlockFile.h"
#include "diagram/PageOrderReader.h"
#include "diagram/SDLObject.h"
#include "model/DocumentTypes.h"
#include "model/NodeFactory.h"
#include "model/SystemPaths.h"
#include "project/SystemTexts.h"
#include "project/TreeRows.h"

namespace krv {

namespace {

// The kinds whose documents are storage files; the kind's number is its editor family.
bool isStorageKind(NodeKind kind) {
  int k = static_cast<int>(kind);
  return k >= static_cast<int>(NodeKind::kDiagram) && k <= static_cast<int>(NodeKind::kDeploy);
}

// Files up to this size are read in one go: the checks need the header, the directory and the
// page order, which a block-by-block read would fetch with a dozen small reads.
constexpr off_t kInMemoryLimit = 256 * 1024;

// The whole file in memory, or null when it cannot be read that way: with *openError set when
// the file cannot be opened at all, else the caller opens it through the storage layer, which
// also words the reason of a failure. A missing document costs this one look-up: a system on
// a slow disk may name thousands that are not there yet.
std::unique_ptr<BlockFile> loadSmallFile(const std::string& path, int* openError) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *openError = errno;
    return nullptr;
  }
  struct stat st {};
  std::vector<std::uint8_t> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kInMemoryLimit) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (ssize_t n;
         got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
      got += static_cast<size_t>(n);
    if (got == bytes.size()) {
      ::close(fd);
      return std::make_unique<MemoryBlockFile>(std::move(bytes));
    }
  }
  ::close(fd);
  return nullptr;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

struct FailureKind {
  int count = 0;
  size_t report = 0;  // index of its one report
};

class Checker {
 public:
  Checker(KRVSystem& system, KWOutputStream& log, const ViewOptions* view = nullptr)
      : system_(system), log_(log), view_(view) {}

  void check(OFileNode& node) {
    std::string path = expandDollarPath(node.fileName());
    if (path.empty()) return;
    ++result_.checked;
    if (!isStorageKind(node.kind())) return checkAccess(node, path);
    SDLObject file;
    std::string name, err;
    int type = 0, version = 0;
    int openError = inMissingDirectory(path) ? ENOENT : 0;
    std::unique_ptr<BlockFile> inMemory = openError ? nullptr : loadSmallFile(path, &openError);
    // The storage layer would open it again only to give the same reason.
    if (openError)
      return fail(node, accessFailures_, texts::kCouldNotAccess, path, std::strerror(openError));
    bool opened = inMemory
                      ? file.openForReading(std::move(inMemory), path, &name, &type, &version, &err)
                      : file.openForReading(path, &name, &type, &version, &err);
    if (!opened) {
      // The storage layer names the file in its reason; the message names it already.
      if (err.starts_with(path + ": ")) err.erase(0, path.size() + 2);
      return fail(node, accessFailures_, texts::kCouldNotAccess, path, err);
    }
    if (!isAcceptedFileVersion(static_cast<int>(node.kind()), version))
      return fail(node, versionFailures_, texts::kBadFileVersion, path, std::to_string(version));
    node.setFileError({});
    compare(node, path, name, type);
    if (auto* paged = dynamic_cast<CanHavePagesNode*>(&node)) readPages(*paged, file, path);
  }

  // Writes the reports in the order the documents were met.
  DocumentCheckResult finish() {
    for (const FailureKind* kind : {&accessFailures_, &versionFailures_})
      if (kind->count > 1) reports_[kind->report] += texts::kSuppressing;
    for (const std::string& report : reports_) log_.print(report);
    return result_;
  }

 private:
  void checkAccess(OFileNode& node, const std::string& path) {
    if (inMissingDirectory(path))
      return fail(node, accessFailures_, texts::kCouldNotAccess, path, std::strerror(ENOENT));
    if (::access(path.c_str(), R_OK) == 0) return node.setFileError({});
    fail(node, accessFailures_, texts::kCouldNotAccess, path, std::strerror(errno));
  }

  // Whether the directory of path is not there, looked up once per directory: a system whose
  // documents are not made yet names thousands in a few directories that do not exist, and
  // each look-up of a file there fails the same way.
  bool inMissingDirectory(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    auto [it, added] = missingDirectories_.try_emplace(path.substr(0, slash), false);
    if (added) {
      struct stat st {};
      it->second = ::stat(it->first.c_str(), &st) != 0 && errno == ENOENT;
    }
    return it->second;
  }

  // Only the first failure of a kind is reported; when more follow, it says so.
  void fail(OFileNode& node, FailureKind& kind, std::string_view text, const std::string& path,
            const std::string& reason) {
    node.setFileError(reason);
    ++result_.problems;
    if (kind.count++ > 0) return;
    kind.report = reports_.size();
    reports_.push_back(substituteArgs(text, {node.label(true), path, reason}));
  }

  void compare(OFileNode& node, const std::string& path, const std::string& name, int type) {
    if (!sameNameIgnoringCase(node.docName(), name)) {
      ++result_.problems;
      reports_.push_back(substituteArgs(texts::kNameMismatch, {path, node.docName(), name}));
    }
    if (node.type() != type) {
      ++result_.problems;
      reports_.push_back(substituteArgs(
          texts::kTypeMismatch, {path, typeDisplayName(node.type()), typeDisplayName(type)}));
    }
  }

  void readPages(CanHavePagesNode& node, SDLObject& file, const std::string& path) {
    std::vector<PageOrderEntry> pages;
    std::string err;
    if (!readPageOrder(file, node.type(), &pages, &err)) {
      ++result_.problems;
      reports_.push_back(substituteArgs(texts::kPageOrderFailed, {path}));
      return;
    }
    if (samePages(node, pages)) return;
    std::vector<KRVNode*> old;
    for (size_t i = 0; i < node.childCount(); ++i)
      if (node.child(i)->kind() == NodeKind::kPage) old.push_back(node.child(i));
    for (KRVNode* page : old) (void)system_.detachNode(*page);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
      std::unique_ptr<KWTreeNode> page = NodeFactory::page(it->name);
      // Rows shown already: the page row follows the view options from the start.
      if (view_) {
        auto* row = static_cast<KRVNode*>(page.get());
        row->setViewHidden(!shownByViewOptions(*row, *view_));
      }
      (void)node.insert(page, KWTreeNode::kFirstChild);
    }
    result_.pagesChanged = true;
  }

  static bool samePages(const KRVNode& node, const std::vector<PageOrderEntry>& pages) {
    size_t next = 0;
    for (size_t i = 0; i < node.childCount(); ++i) {
      const KRVNode* child = node.child(i);
      if (child->kind() != NodeKind::kPage) continue;
      if (next >= pages.size() || child->name() != pages[next].name) return false;
      ++next;
    }
    return next == pages.size();
  }

  KRVSystem& system_;
  KWOutputStream& log_;
  const ViewOptions* view_;
  DocumentCheckResult result_;
  std::vector<std::string> reports_;
  FailureKind accessFailures_;
  FailureKind versionFailures_;
  std::unordered_map<std::string, bool> missingDirectories_;
};

std::vector<OFileNode*> documentsOf(KRVSystem& system) {
  std::vector<OFileNode*> documents;
  system.walk([&](KRVNode& node) {
    if (node.isFileNode()) documents.push_back(static_cast<OFileNode*>(&node));
    return true;
  });
  return documents;
}

}  // namespace

DocumentCheckResult checkDocuments(KRVSystem& system, KWOutputStream& log) {
  Checker checker(system, log);
  for (OFileNode* node : documentsOf(system)) checker.check(*node);
  return checker.finish();
}

struct DocumentChecks::State {
  State(KRVSystem& system, KWOutputStream& log, const ViewOptions& view)
      : checker(system, log, &view) {}
  Checker checker;
};

DocumentChecks::DocumentChecks(KRVSystem& system, KWOutputStream& log, const ViewOptions& view)
    : state_(std::make_unique<State>(system, log, view)), system_(system) {}

DocumentChecks::~DocumentChecks() = default;

// The same order as a walk of the whole forest, so the reports come as from an open at once.
bool DocumentChecks::collectUntil(std::chrono::steady_clock::time_point deadline) {
  constexpr int kNodesPerLook = 256;
  int sinceLook = 0;
  while (!collected()) {
    if (pending_.empty()) pending_.push_back(system_.roots()[nextRoot_++].get());
    KWTreeNode* node = pending_.back();
    pending_.pop_back();
    auto& krv = static_cast<KRVNode&>(*node);
    if (krv.isFileNode()) documents_.push_back(static_cast<OFileNode*>(&krv));
    for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
      pending_.push_back(it->get());
    if (++sinceLook == kNodesPerLook) {
      sinceLook = 0;
      if (std::chrono::steady_clock::now() >= deadline) return collected();
    }
  }
  return true;
}

bool DocumentChecks::checkUntil(std::chrono::steady_clock::time_point deadline,
                                const std::function<void(OFileNode&)>& changed) {
  if (finished_) return true;
  if (!collectUntil(deadline)) return false;
  while (next_ < documents_.size()) {
    OFileNode& node = *documents_[next_++];
    const bool hadError = node.hasFileError();
    const std::string before = hadError ? node.fileError() : std::string();
    state_->checker.check(node);
    if (changed && (node.hasFileError() != hadError || (hadError && node.fileError() != before)))
      changed(node);
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  result_ = state_->checker.finish();
  finished_ = true;
  return true;
}

}  // namespace krv
