/*
 * Edits the system tree and the files behind it: adding new or existing documents, connecting and
 * disconnecting files, removing and moving nodes, renaming files, and adding dependency links and
 * group files. Each public edit checks its input first, reports a refusal through ui_ and returns
 * false, and otherwise makes all its changes through one EditTransaction on current_ and commits
 * it; undo and redo are handed to current_.edits(). typeForFileName and checkFile decide what a
 * file on disk is before it is bound to a node. expandSubstructure follows a diagram's references
 * to files beside it and adds them recursively. File deletion and showing in an editor happen only
 * after commit.
 */
#include "project/editing/StructureEditor.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/Preferences.h"
#include "app/StringCatalog.h"
#include "diagram/DiagramTypeCode.h"
#include "diagram/ReferenceSymbols.h"
#include "diagram/SDLObject.h"
#include "model/GroupRows.h"
#include "model/NodeFactory.h"
#include "model/NodeOperations.h"
#include "model/SystemPaths.h"
#include "project/editing/EditTexts.h"

namespace krv {

namespace {

// Lowercases byte by byte; the cast to unsigned char keeps bytes above 0x7f from reaching
// std::tolower as negative values.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Relies on the declaration order of NodeKind: every enumerator from kDiagram through kDeploy,
// inclusive, counts.
bool isStorageKind(NodeKind kind) {
  int k = static_cast<int>(kind);
  return k >= static_cast<int>(NodeKind::kDiagram) && k <= static_cast<int>(NodeKind::kDeploy);
}

// Types 24 to 30 except 27 pass; for example 26 passes, while 27 and 31 do not.
bool isTTCNType(int type) { return type >= 24 && type <= 30 && type != 27; }

// Kinds whose documents carry only a name to compare.
bool isNameOnlyKind(NodeKind kind) {
  switch (kind) {
    case NodeKind::kArea:
    case NodeKind::kModule:
    case NodeKind::kSelection:
    case NodeKind::kHeader:
    case NodeKind::kIndex:
    case NodeKind::kMip:
    case NodeKind::kBrindlex:
      return true;
    default:
      return false;
  }
}

// Everything after the last slash, or the whole path when there is none; "a/b.sdl" gives "b.sdl",
// and "a/" gives an empty view.
std::string_view baseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Drops the last suffix of the base name, but a leading dot counts as no suffix: "x/.rc" stays
// ".rc" and "a.b.c" gives "a.b".
std::string_view stem(std::string_view path) {
  std::string_view base = baseName(path);
  size_t dot = base.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot);
}

// The suffix preferences and the document type each gives, looked at before the diagram
// suffixes.
struct SuffixPreference {
  std::string_view key;
  std::string_view fallback;
  int type;
};
// Order matters: typeForFileName takes the first entry whose suffix ends the name, so if two
// preferences are set to the same suffix, the earlier entry's type wins.
constexpr SuffixPreference kSuffixPreferences[] = {
    {"Trellisor*ASN1Suffix", ".asn", 34},
    {"Trellisor*HeaderFileSuffix", ".h", 35},
    {"Trellisor*CPPHeaderFileSuffix", ".hpp", 54},
    {"Trellisor*SDLPRFileSuffix", ".pr", 51},
    {"Trellisor*ImportSpecificationFileSuffix", ".isp", 52},
    {"Trellisor*IDLSuffix", ".idl", 36},
    {"Trellisor*SimScriptSuffix", ".cui", 57},
    {"Trellisor*WordSuffix", ".doc", 32},
    {"Trellisor*BuildScriptSuffix", ".bld", 41},
    {"Trellisor*PellarinSuffix", ".vork", 24},
};

// SDL names are letters, digits, underscores and dots; other documents take any name without
// blanks and line ends.
bool validName(std::string_view name, int type) {
  if (name.empty()) return false;
  bool sdl = kindForType(type) == NodeKind::kDiagram;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    // Bytes below 0x20 and DEL are refused for every type; a space (0x20) passes this test, and
    // addNew refuses it separately beforehand.
    if (u < 0x20 || u == 0x7f) return false;
    // For example, "a-b" fails for a type of kind kDiagram but passes for any other type.
    if (sdl && !std::isalnum(u) && c != '_' && c != '.') return false;
  }
  return true;
}

// Rows the display makes up (pages, group and directory rows): no document stands behind them.
bool isDisplayOnly(const KRVNode& node) {
  switch (node.kind()) {
    case NodeKind::kPage:
    case NodeKind::kMore:
    case NodeKind::kGroup:
    case NodeKind::kDirectory:
      return true;
    default:
      return false;
  }
}

// Case-insensitive, so "Main" and "main" are the same name.
bool sameName(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// Shorthands for checkFile's outcomes; callers test level only against kError and kWarning and
// show reason.
FileCheck accept() { return {}; }
FileCheck warn(std::string_view reason) { return {FileCheck::kWarning, std::string(reason)}; }
FileCheck error(std::string reason) { return {FileCheck::kError, std::move(reason)}; }

// A reader's reason without the path it starts with.
std::string readerReason(std::string err, const std::string& path) {
  // Strips a leading "<path>: " if present; with path "/x/a.sdl", "/x/a.sdl: bad header" becomes
  // "bad header". Any other message passes unchanged.
  if (err.starts_with(path + ": ")) err.erase(0, path.size() + 2);
  return err;
}

}  // namespace

// Matching ignores case. For example, "Foo.HPP" lowers to "foo.hpp": ".h" does not end it, ".hpp"
// does, so the result is 54. Only when no preference matches is the text after the last dot looked
// up among the diagram suffixes.
int typeForFileName(std::string_view path) {
  std::string base = lower(baseName(path));
  for (const SuffixPreference& p : kSuffixPreferences) {
    std::string suffix = lower(preferenceText(p.key, p.fallback));
    // A preference set to empty text takes its entry out of the search.
    if (suffix.empty()) continue;
    // A suffix given without a dot gets one, so "asn" matches as ".asn" would.
    if (suffix[0] != '.') suffix.insert(0, ".");
    // The base must be strictly longer than the suffix, so a file named just ".h" is not taken for
    // that type.
    if (base.size() > suffix.size() && base.ends_with(suffix)) return p.type;
  }
  size_t dot = base.rfind('.');
  // No suffix, or only a leading dot as in ".profile", gives -1, which addOneFile reports for a
  // single file and skips in a directory.
  if (dot == std::string::npos || dot == 0) return -1;
  return diagramTypeOfSuffix(std::string_view(base).substr(dot + 1));
}

// Errors (bad, missing or directory path, unreadable file, reader failure, non-TTCN content) stop
// the caller; warnings (wrong name, type or version) let connect ask the user. Only storage kinds
// and TTCN documents are opened; name-only kinds compare the file's stem; every other kind is
// accepted once the file is readable.
FileCheck checkFile(const std::string& path, int type, std::string_view name) {
  if (path.empty() || path.find('\0') != std::string::npos || path.find('\n') != std::string::npos)
    return error(std::string(texts::kIllegalPath));
  struct stat st {};
  // A stat failure other than ENOENT, such as EACCES on a directory along the path, is reported as
  // an illegal path.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return error(std::string(texts::kPathDoesNotExist));
    return error(std::string(texts::kIllegalPath));
  }
  if (S_ISDIR(st.st_mode)) return error(std::string(texts::kIllegalPath));
  if (::access(path.c_str(), R_OK) != 0) return error(std::string(texts::kReadProtected));
  NodeKind kind = kindForType(type);
  // Type 51 and importer kinds need nothing beyond a readable file.
  if (type == 51 || kind == NodeKind::kImporter) return accept();
  // For example, "/d/Main.h" matches the name "main"; a mismatch is only a warning.
  if (isNameOnlyKind(kind)) return sameName(stem(path), name) ? accept() : warn(texts::kWrongName);
  bool ttcn = kind == NodeKind::kTTCN;
  if (!ttcn && !isStorageKind(kind)) return accept();
  SDLObject file;
  std::string fileName, err;
  int fileType = 0, version = 0;
  if (!file.openForReading(path, &fileName, &fileType, &version, &err)) {
    // For a TTCN document, any read failure gives one fixed text instead of the reader's reason.
    if (ttcn) return error(std::string(texts::kNotPellarin));
    return error(readerReason(err, path));
  }
  if (ttcn && !isTTCNType(fileType)) return error(std::string(texts::kNotPellarin));
  // Type is checked before name, so a file wrong in both shows only the type warning.
  if (fileType != type) return warn(texts::kWrongType);
  if (!sameName(fileName, name)) return warn(texts::kWrongName);
  // The version check is skipped for TTCN files.
  if (!ttcn && !isAcceptedFileVersion(static_cast<int>(kind), version))
    return warn(texts::kWrongVersion);
  return accept();
}

// Returns false so that callers can write "return fail(...)" to refuse an edit after showing why.
bool StructureEditor::fail(std::string_view title, std::string text) {
  ui_.showError(title, text);
  return false;
}

// Dollar references are expanded first. An absolute result is normalised against "/"; a relative
// one is resolved against the system's pathBase when a system file is set, otherwise against the
// process's working directory, or "/" if getcwd fails.
std::string StructureEditor::absoluteFromSystem(const std::string& path) const {
  std::string expanded = expandDollarPath(path);
  if (!expanded.empty() && expanded[0] == '/') return makeAbsolute(expanded, "/");
  std::string base;
  if (!current_.systemFileName().empty()) {
    base = current_.system().pathBase();
  } else {
    char cwd[4096];
    base = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
  }
  return makeAbsolute(expanded, base);
}

// The node goes in as the last child of the resolved target, or as the last root when no target is
// left.
NodePlace StructureEditor::placeUnder(KRVNode* target) const {
  // Pages and links stand for the document they belong to.
  while (target && (target->kind() == NodeKind::kPage || target->kind() == NodeKind::kMore ||
                    target->kind() == NodeKind::kGroup))
    target = target->parentNode();
  // Directory rows are not part of the stored system; what is added there becomes a root.
  if (target && target->kind() == NodeKind::kDirectory) target = nullptr;
  // A dependency link is no tree node; nothing hangs below it.
  if (target && target->kind() == NodeKind::kLink) target = nullptr;
  // An index equal to the current count means appending at the end.
  if (!target) return {nullptr, current_.roots().size()};
  return {target, target->childCount()};
}

// A new root goes after the root holding node, past the directory and heading rows that follow.
NodePlace StructureEditor::rootPlaceAfter(const KRVNode& node) const {
  const KRVNode* root = current_.system().rootOf(node);
  const auto& roots = current_.roots();
  // If the root is not among roots, at stays at the end and the new root is appended.
  size_t at = roots.size();
  for (size_t i = 0; i < roots.size(); ++i)
    if (roots[i].get() == root) at = i + 1;
  // For example, with roots [A, Dir, Hdr, B] and node under A, at starts at 1 and steps past Dir
  // and Hdr to 3, just before B.
  while (at < roots.size() &&
         (roots[at]->kind() == NodeKind::kDirectory || roots[at]->kind() == NodeKind::kHeader))
    ++at;
  return {nullptr, at};
}

bool StructureEditor::addNew(KRVNode* target, const AddNewInput& input) {
  // An overview document cannot be created by hand.
  if (input.type == DiagramTypeCode::kOverview)
    return fail(texts::kAddNewTitle, std::string(texts::kNoManualOverview));
  // Checked before validName, so a name with a space gets its own message.
  if (input.name.find(' ') != std::string::npos)
    return fail(texts::kAddNewTitle, substituteArgs(texts::kNameWithSpace, {input.name}));
  if (!validName(input.name, input.type))
    return fail(texts::kAddNewTitle, substituteArgs(texts::kInvalidName, {input.name}));
  NodePlace place = placeUnder(target);
  // A type 54 document may not be added under a parent of type 52; addOneFile keeps the same rule.
  if (input.type == 54 && place.parent && place.parent->type() == 52)
    return fail(texts::kAddNewTitle, std::string(texts::kCppUnderCImporter));
  std::unique_ptr<KRVNode> node = NodeFactory::forType(input.type);
  // A type NodeFactory cannot build is reported as an invalid name.
  if (!node) return fail(texts::kAddNewTitle, substituteArgs(texts::kInvalidName, {input.name}));
  node->setName(input.name);
  node->setDisplayState(true, true);  // open, as a document read from a file usually is
  std::string file;
  // A template file must pass checkFile without an error (warnings are ignored here). It is then
  // copied to the new name plus the template's suffix, resolved against the system's base:
  // copyFrom "t/base.sdl" with name "door" gives "door.sdl".
  if (!input.copyFrom.empty()) {
    std::string from = absoluteFromSystem(input.copyFrom);
    FileCheck check = checkFile(from, input.type, input.name);
    if (check.level == FileCheck::kError)
      return fail(texts::kAddNewTitle, substituteArgs(texts::kCheckError, {from, check.reason}));
    std::string_view suffix = baseName(from);
    size_t dot = suffix.rfind('.');
    file = absoluteFromSystem(
        input.name + (dot == std::string_view::npos ? "" : std::string(suffix.substr(dot))));
    std::error_code ec;
    // copy_file without options fails when the target exists, so an existing file is never
    // overwritten; when the target is the template itself, no copy is made.
    if (file != from && !std::filesystem::copy_file(from, file, ec))
      return fail(texts::kAddNewTitle, substituteArgs(texts::kCouldNotLoad, {from, ec.message()}));
  }
  EditTransaction tx(current_, "Add New " + input.name);
  // Expanding the parent keeps the new child in sight.
  if (place.parent) tx.setExpanded(*place.parent, true);
  KRVNode* added = tx.insert(std::move(node), place);
  // The cast is valid only because isFileNode was checked; other nodes get no file.
  if (!file.empty() && added->isFileNode()) tx.setFile(static_cast<OFileNode&>(*added), file);
  tx.select(added);
  tx.commit();
  // Called after commit, so failing to show the document leaves the addition in place;
  // showInEditor reports its own error.
  if (input.showInEditor) showInEditor(added, texts::kAddNewTitle);
  return true;
}

// Adds one file at place inside tx without committing. An unknown suffix is an error for a single
// file, but within a directory it returns true and leaves result untouched. Storage and TTCN files
// are opened so that the name and type stored in the file replace the stem and suffix guess; for
// example, "door.sdl" whose content names "Door" is added as "Door".
bool StructureEditor::addOneFile(EditTransaction& tx, NodePlace place, const std::string& path,
                                 bool fromDirectory, KRVNode** result) {
  int type = typeForFileName(path);
  if (type < 0) {
    if (fromDirectory) return true;  // a directory holds other files too; they are passed over
    return fail(texts::kAddExistingTitle, substituteArgs(texts::kUnknownSuffix, {path}));
  }
  if (type == 54 && place.parent && place.parent->type() == 52)
    return fail(texts::kAddExistingTitle, std::string(texts::kCppUnderCImporter));
  std::string name(stem(path));
  if (isStorageKind(kindForType(type)) || isTTCNType(type)) {
    SDLObject file;
    std::string err;
    int version = 0;
    if (!file.openForReading(path, &name, &type, &version, &err))
      return fail(texts::kAddExistingTitle,
                  substituteArgs(texts::kCouldNotLoad, {path, readerReason(err, path)}));
  }
  ui_.showStatus(substituteArgs(texts::kAdding, {path}));
  std::unique_ptr<KRVNode> node = NodeFactory::forType(type);
  node->setName(name);
  node->setDisplayState(true, true);
  KRVNode* added = tx.insert(std::move(node), place);
  if (added->isFileNode()) tx.setFile(static_cast<OFileNode&>(*added), path);
  tx.select(added);
  if (result) *result = added;
  ui_.showStatus(substituteArgs(texts::kAddingDone, {path}));
  return true;
}

// Follows a diagram's references to files in the same directory and adds them beneath it, depth
// first. seen holds each path already visited; revisiting a path, or reaching a node that is not a
// diagram, ends the walk, so files that refer to each other cannot recurse forever. Read failures
// end it without a message.
void StructureEditor::expandSubstructure(EditTransaction& tx, KRVNode& node,
                                         const std::string& path, std::set<std::string>* seen) {
  if (!seen->insert(path).second || node.kind() != NodeKind::kDiagram) return;
  SDLObject file;
  std::string name, err;
  int type = 0, version = 0;
  std::vector<ReferenceSymbolEntry> refs;
  ReaderMessages messages;
  if (!file.openForReading(path, &name, &type, &version, &err) ||
      !readReferenceSymbols(file, path, type, false, &refs, &messages))
    return;
  // The files beside it, by stem and type.
  std::string dir(path.substr(0, path.rfind('/')));
  std::vector<std::string> entries;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') entries.push_back(dir + "/" + e->d_name);
    ::closedir(d);
  }
  // Sorted so that when several files match a reference, the first in name order is chosen and the
  // result does not depend on the directory's listing order.
  std::sort(entries.begin(), entries.end());
  tx.setExpanded(node, true);
  for (const ReferenceSymbolEntry& r : refs) {
    // References marked referenceOnly add nothing.
    if (r.referenceOnly) continue;
    for (const std::string& entry : entries) {
      // A match needs the same stem in any case, and a suffix whose type equals the reference's
      // entityClass.
      if (!sameName(stem(entry), r.name) || typeForFileName(entry) != r.entityClass) continue;
      // A file already seen ends the search for this reference without adding it again.
      if (seen->count(entry)) break;
      KRVNode* child = nullptr;
      // The child is appended under the diagram and its own references are followed at once. If
      // the add fails, its error has already been shown and the next reference is tried.
      if (addOneFile(tx, {&node, node.childCount()}, entry, true, &child) && child)
        expandSubstructure(tx, *child, entry, seen);
      // Only the first matching entry is used for each reference.
      break;
    }
  }
}

void StructureEditor::showInEditor(KRVNode* node, std::string_view title) {
  if (!node || !node->isFileNode()) return;
  // This text is reported when no show_ callback is set, or when the callback fails without
  // writing its own reason.
  std::string err = "Trellisor runs without the editors";
  if (show_ && show_(static_cast<OFileNode&>(*node), &err)) return;
  ui_.showError(title, substituteArgs(texts::kNotShown, {node->label(true), err}));
}

bool StructureEditor::addExisting(KRVNode* target, const AddExistingInput& input) {
  if (input.path.empty()) return fail(texts::kAddExistingTitle, std::string(texts::kEmptyFileName));
  std::string path = absoluteFromSystem(input.path);
  struct stat st {};
  // Only existence is checked here; the file itself is checked by addOneFile.
  if (::stat(path.c_str(), &st) != 0)
    return fail(texts::kAddExistingTitle,
                substituteArgs(texts::kCheckError, {path, texts::kPathDoesNotExist}));
  NodePlace place = placeUnder(target);
  EditTransaction tx(current_, "Add Existing " + std::string(baseName(path)));
  if (place.parent) tx.setExpanded(*place.parent, true);
  KRVNode* single = nullptr;
  if (!S_ISDIR(st.st_mode)) {
    // Any failure of a single file returns before commit.
    if (!addOneFile(tx, place, path, false, &single)) return false;
    std::set<std::string> seen;
    // seen starts empty here, unlike in connect, so files the system already holds can be added
    // again below the new node.
    if (input.expand && single) expandSubstructure(tx, *single, path, &seen);
  } else {
    // Directories are walked breadth by breadth, each one's entries in name order, so the
    // result does not depend on the order the file system lists them in.
    std::vector<std::string> directories{path};
    // directories grows while it is read, which gives the breadth-first order.
    for (size_t d = 0; d < directories.size(); ++d) {
      std::vector<std::string> entries;
      if (DIR* dir = ::opendir(directories[d].c_str())) {
        while (dirent* e = ::readdir(dir))
          if (e->d_name[0] != '.') entries.push_back(directories[d] + "/" + e->d_name);
        ::closedir(dir);
      }
      std::sort(entries.begin(), entries.end());
      for (const std::string& entry : entries) {
        struct stat est {};
        if (::stat(entry.c_str(), &est) != 0) continue;
        if (S_ISDIR(est.st_mode)) {
          // Without subDirectories, nested directories are passed over.
          if (input.subDirectories) directories.push_back(entry);
          continue;
        }
        // Recomputed for every file because each addition raises the count. Files from nested
        // directories land flat beside the others, and no node stands for a directory.
        NodePlace at = place.parent ? NodePlace{place.parent, place.parent->childCount()}
                                    : NodePlace{nullptr, current_.roots().size()};
        // An unknown suffix is skipped, but any other failure abandons the whole walk before
        // commit.
        if (!addOneFile(tx, at, entry, true)) return false;
      }
    }
  }
  // If nothing was added, for example in an empty directory or one holding only unknown suffixes,
  // the edit returns false without a message.
  if (tx.empty()) return false;
  if (single) tx.select(single);
  tx.commit();
  if (input.showInEditor)
    showInEditor(single ? single : current_.system().selectedNode(), texts::kAddExistingTitle);
  return true;
}

bool StructureEditor::connect(OFileNode& node, const std::string& input, bool expand, bool show) {
  if (input.empty()) return fail(texts::kConnectTitle, std::string(texts::kEmptyFileName));
  std::string path = absoluteFromSystem(input);
  bool inEditor = false;
  // The callback returns false to stop the walk at the first file node with an open document on
  // the same absolute path.
  current_.system().walk([&](KRVNode& n) {
    if (n.isFileNode()) {
      auto& f = static_cast<OFileNode&>(n);
      if (f.openDocument() && !f.fileName().empty() && absoluteFromSystem(f.fileName()) == path)
        inEditor = true;
    }
    return !inEditor;
  });
  if (inEditor) return fail(texts::kConnectTitle, substituteArgs(texts::kLoadedInEditor, {path}));
  FileCheck check = checkFile(path, node.type(), node.docName());
  if (check.level == FileCheck::kError)
    return fail(texts::kConnectTitle, substituteArgs(texts::kCheckError, {path, check.reason}));
  bool rootDiagram = !node.parentNode() && node.kind() == NodeKind::kDiagram;
  // A root diagram may carry another name without asking; any other warning asks, and only answer
  // 0 ("Connect") goes on.
  if (check.level == FileCheck::kWarning && !(rootDiagram && check.reason == texts::kWrongName)) {
    Question q{std::string(texts::kConnectTitle),
               substituteArgs(texts::kCheckWarning, {path, check.reason}),
               {"Connect", "Cancel"},
               QuestionId::kConnectAnyway};
    if (ui_.ask(q) != 0) return false;
  }
  EditTransaction tx(current_, "Connect " + node.name());
  tx.setFile(node, path);
  if (expand) {
    // A file the system already holds is not added a second time below the new connection.
    std::set<std::string> seen;
    // The node being connected is left out, so its own previous file does not block expansion. If
    // another node already holds the same file, path is in seen and expandSubstructure adds
    // nothing.
    current_.system().walk([&](KRVNode& n) {
      if (n.isFileNode() && &n != &node && !static_cast<OFileNode&>(n).fileName().empty())
        seen.insert(absoluteFromSystem(static_cast<OFileNode&>(n).fileName()));
      return true;
    });
    expandSubstructure(tx, node, path, &seen);
  }
  tx.commit();
  if (show) showInEditor(&node, texts::kConnectTitle);
  return true;
}

// An empty result means the node's file may be deleted; otherwise the result is the text saying
// why not.
std::string StructureEditor::deleteObstacle(const KRVNode& node) {
  if (!node.isFileNode()) return std::string(texts::kNoFileToDelete);
  const auto& file = static_cast<const OFileNode&>(node);
  if (file.fileName().empty()) return std::string(texts::kNoFileToDelete);
  if (file.openDocument()) return std::string(texts::kFileInEditor);
  return {};
}

bool StructureEditor::confirmDelete(const std::string& path) {
  Question q{std::string(texts::kDeleteFileTitle),
             substituteArgs(texts::kDeleteFileQuestion, {path}),
             {"Delete", "Cancel"},
             QuestionId::kDeleteFile};
  return ui_.ask(q) == 0;
}

bool StructureEditor::deleteFileOf(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  return fail(texts::kRemoveTitle,
              substituteArgs(texts::kCouldNotDelete, {path, std::strerror(errno)}));
}

bool StructureEditor::disconnect(OFileNode& node, const DisconnectInput& input) {
  std::string path = node.fileName().empty() ? std::string() : absoluteFromSystem(node.fileName());
  // A delete request that meets an obstacle is dropped without a message, and the disconnect still
  // goes ahead.
  bool deleting = input.deleteFile && deleteObstacle(node).empty();
  if (deleting && !confirmDelete(path)) return false;
  EditTransaction tx(current_, "Disconnect " + node.name());
  tx.setFile(node, "");
  // With keepAsRoot, a nested node leaves its parent and becomes a root just after its old root.
  if (input.keepAsRoot && node.parentNode()) tx.move(node, rootPlaceAfter(node));
  tx.commit();
  // The file is unlinked outside the transaction and after commit; a failed unlink shows an error
  // but the disconnect stays.
  if (deleting) (void)deleteFileOf(path);
  return true;
}

bool StructureEditor::canRemove(const KRVNode& node) {
  switch (node.kind()) {
    case NodeKind::kPage:
    case NodeKind::kMore:
      return false;
    default:
      return true;
  }
}

bool StructureEditor::remove(KRVNode& node, const RemoveInput& input) {
  if (!canRemove(node)) return false;
  if (node.kind() == NodeKind::kLink) {
    // A dependency link lives in its owner's list, not in the tree.
    auto& link = static_cast<LinkNode&>(node);
    OFileNode* owner = nullptr;
    size_t index = 0;
    current_.system().walk([&](KRVNode& n) {
      // Once owner is found, every later call returns false and ends the walk.
      if (!n.isFileNode() || owner) return !owner;
      auto& f = static_cast<OFileNode&>(n);
      if (!f.hasLinks()) return true;
      for (size_t i = 0; i < f.links().size(); ++i)
        if (f.links()[i].get() == &link) owner = &f, index = i;
      return !owner;
    });
    if (!owner) return false;
    EditTransaction tx(current_, "Remove " + node.label(true));
    auto kept = std::make_shared<std::unique_ptr<LinkNode>>();
    // The first function puts the link back at its old index; the second moves it out of the list
    // into kept. The shared kept carries the same LinkNode between them.
    tx.change(
        [owner, kept, index] {
          owner->links().insert(owner->links().begin() + static_cast<std::ptrdiff_t>(index),
                                std::move(*kept));
        },
        [owner, kept, index] {
          *kept = std::move(owner->links()[index]);
          owner->links().erase(owner->links().begin() + static_cast<std::ptrdiff_t>(index));
        });
    tx.commit();
    return true;
  }
  if (node.kind() == NodeKind::kGroup) {
    // The group's row stands for the group: its subtree goes back into the system file.
    KRVNode* top = node.parentNode();
    if (!top || !top->group()) return false;
    EditTransaction tx(current_, "Remove " + node.label(true));
    // A copy of the record taken now is what undo puts back; redo clears the group.
    std::shared_ptr<const GroupRecord> before(std::make_unique<GroupRecord>(*top->group()));
    tx.change([top, before] { top->setGroup(std::make_unique<GroupRecord>(*before)); },
              [top] { top->setGroup(nullptr); });
    tx.remove(node);
    tx.commit();
    return true;
  }
  std::string path;
  bool deleting = input.deleteFile && deleteObstacle(node).empty();
  if (deleting) {
    // The cast holds because deleteObstacle is non-empty for anything that is not a file node.
    path = absoluteFromSystem(static_cast<OFileNode&>(node).fileName());
    if (!confirmDelete(path)) return false;
  }
  EditTransaction tx(current_, "Remove " + node.name());
  if (input.keepChildren) {
    NodePlace at = rootPlaceAfter(node);
    // Collected before moving, since each move shifts the indexes of the remaining children.
    std::vector<KRVNode*> children;
    for (size_t i = 0; i < node.childCount(); ++i)
      if (node.child(i)->kind() != NodeKind::kPage && node.child(i)->kind() != NodeKind::kGroup)
        children.push_back(node.child(i));
    for (KRVNode* child : children) {
      // For example, with node's children [Page, C1, C2] and its root at index 0, C1 becomes root
      // 1 and C2 becomes root 2, in their old order.
      tx.move(*child, at);
      ++at.index;
    }
    tx.remove(node);
    if (!children.empty()) tx.select(children.front());
  } else {
    tx.remove(node);
  }
  tx.commit();
  if (deleting) (void)deleteFileOf(path);
  return true;
}

bool StructureEditor::canMove(const CurrentSystem& current, const KRVNode& node, bool up) {
  if (node.kind() == NodeKind::kLink || node.kind() == NodeKind::kPage ||
      node.kind() == NodeKind::kGroup)
    return false;
  NodePlace place = placeOf(current.system(), node);
  size_t count = place.parent ? place.parent->childCount() : current.roots().size();
  // The page rows and the group row stay first among the children.
  size_t first = 0;
  // first is groupRowIndex, plus one when a group row exists. If groupRowIndex gives 2 and there
  // is a row, the child at 3 cannot move up.
  if (place.parent) first = groupRowIndex(*place.parent) + (groupRowOf(*place.parent) ? 1 : 0);
  // Among roots, first stays 0.
  return up ? place.index > first : place.index + 1 < count;
}

bool StructureEditor::moveUp(KRVNode& node) {
  if (!canMove(current_, node, true)) return false;
  NodePlace place = placeOf(current_.system(), node);
  EditTransaction tx(current_, "Move Up " + node.name());
  tx.move(node, {place.parent, place.index - 1});
  tx.select(&node);
  tx.commit();
  return true;
}

bool StructureEditor::moveDown(KRVNode& node) {
  if (!canMove(current_, node, false)) return false;
  NodePlace place = placeOf(current_.system(), node);
  EditTransaction tx(current_, "Move Down " + node.name());
  tx.move(node, {place.parent, place.index + 1});
  tx.select(&node);
  tx.commit();
  return true;
}

// Both hand current_ to its edit history, which does the work and tells whether anything changed.
bool StructureEditor::undo() { return current_.edits().undo(current_); }
bool StructureEditor::redo() { return current_.edits().redo(current_); }

}  // namespace krv

namespace krv {

namespace {

// Moves a file, across file systems too.
bool moveOnDisk(const std::string& from, const std::string& to, std::string* err) {
  // rename fails with EXDEV across file systems, and only then are the file copied and the source
  // removed. Any other rename error comes back as its strerror text.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) {
    *err = std::strerror(errno);
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::copy_file(from, to, ec) || !std::filesystem::remove(from, ec)) {
    *err = ec.message();
    return false;
  }
  return true;
}

}  // namespace

// The file is moved on disk before the transaction; the transaction then records that move,
// rebinds every node and group that names the old path, and repoints link endpoints.
bool StructureEditor::renameFile(OFileNode& node, const std::string& newPath) {
  if (node.fileName().empty())
    return fail(texts::kRenameTitle, substituteArgs(texts::kNoFileToRename, {node.label(true)}));
  if (newPath.empty()) return fail(texts::kRenameTitle, std::string(texts::kEmptyFileName));
  const std::string from = absoluteFromSystem(node.fileName());
  std::string to = absoluteFromSystem(newPath);
  std::error_code ec;
  // A directory target keeps the file's base name: "/new" with "/a/b.sdl" gives "/new/b.sdl".
  if (std::filesystem::is_directory(to, ec)) to += "/" + std::string(baseName(from));
  // Renaming to the same path returns false without a message.
  if (to == from) return false;
  if (node.openDocument())
    return fail(texts::kRenameTitle, substituteArgs(texts::kRenameInEditor, {from}));
  if (std::filesystem::exists(to, ec))
    return fail(texts::kRenameTitle, substituteArgs(texts::kTargetExists, {from, to}));
  std::string err;
  if (!moveOnDisk(from, to, &err))
    return fail(texts::kRenameTitle, substituteArgs(texts::kRenameFailed, {from, to, err}));
  EditTransaction tx(current_, "Rename " + std::string(baseName(from)));
  UserInterface* ui = &ui_;
  // Undo moves the file back and redo moves it forward again; either failure only shows an error.
  tx.record(
      [from, to, ui] {
        std::string why;
        if (!moveOnDisk(to, from, &why))
          ui->showError(texts::kRenameTitle, substituteArgs(texts::kRenameFailed, {to, from, why}));
      },
      [from, to, ui] {
        std::string why;
        if (!moveOnDisk(from, to, &why))
          ui->showError(texts::kRenameTitle, substituteArgs(texts::kRenameFailed, {from, to, why}));
      });
  // Every document bound to the file, and every group file that is it.
  std::vector<OFileNode*> bound;
  std::vector<KRVNode*> groupTops;
  current_.system().walk([&](KRVNode& n) {
    if (n.isFileNode()) {
      auto& f = static_cast<OFileNode&>(n);
      // Comparing absolute forms lets a relative and an absolute name of the same file both match.
      if (!f.fileName().empty() && absoluteFromSystem(f.fileName()) == from) bound.push_back(&f);
    }
    if (n.group() && absoluteFromSystem(n.group()->path) == from) groupTops.push_back(&n);
    return true;
  });
  for (OFileNode* f : bound) tx.setFile(*f, to);
  // Through the node: Group File may give it another record in between.
  for (KRVNode* top : groupTops) {
    std::string old = top->group()->path;
    // Undo writes back the stored text as it was, possibly relative, while redo writes the
    // absolute path.
    tx.change(
        [top, old] {
          if (top->group()) top->group()->path = old;
        },
        [top, to] {
          if (top->group()) top->group()->path = to;
        });
  }
  // The link file's endpoints name the file by its whole path. Found by path at each turn, so
  // that a link edit in between cannot leave a stale pointer here.
  LinkModel* links = &current_.links();
  bool endpoints = false;
  // Endpoints are compared by their exact text, without absoluteFromSystem.
  for (const auto& e : links->endpoints()) endpoints |= e->file == from;
  if (endpoints) {
    CurrentSystem* current = &current_;
    // The modified flag and the save count are kept so that undo can tell whether the link file
    // was saved after the rename. For example, unmodified with 3 saves, then rename, then save
    // (4): undo restores the old path, sees 4 != 3, and marks the file modified, since the saved
    // copy holds the new path.
    bool wasModified = current_.isLinkFileModified();
    int saves = current_.linkFileSaves();
    auto point = [links](const std::string& a, const std::string& b) {
      for (const auto& e : links->endpoints())
        if (e->file == a) e->file = b;
    };
    tx.change(
        [point, from, to, current, wasModified, saves] {
          point(to, from);
          current->setLinkFileModified(wasModified || current->linkFileSaves() != saves);
        },
        [point, from, to, current] {
          point(from, to);
          current->setLinkFileModified(true);
        });
  }
  tx.commit();
  return true;
}

}  // namespace krv

namespace krv {

bool StructureEditor::associate(OFileNode& owner, KRVNode& target) {
  // Refuses linking a node to itself, to a display-only row, or to a target it already has a
  // direction 0 link to.
  if (&owner == &target || isDisplayOnly(target)) return false;
  if (owner.hasLinks())
    for (const auto& link : owner.links())
      if (link->direction() == 0 && link->target() == &target) return false;
  EditTransaction tx(current_, "Associate " + owner.name());
  OFileNode* o = &owner;
  KRVNode* t = &target;
  // kept holds the link while it is undone; link remembers which LinkNode undo has to find.
  auto kept = std::make_shared<std::unique_ptr<LinkNode>>();
  auto link = std::make_shared<LinkNode*>(nullptr);
  tx.change(
      [o, kept, link] {
        auto& links = o->links();
        // Found by pointer rather than by index, so links added or removed in between do not
        // matter.
        auto it = std::find_if(links.begin(), links.end(),
                               [&](const auto& l) { return l.get() == *link; });
        *kept = std::move(*it);
        links.erase(it);
      },
      [o, t, kept, link] {
        // The first redo creates the link through addLink; later redos put back the same object,
        // so link stays valid for the next undo.
        if (*kept)
          o->links().push_back(std::move(*kept));
        else
          *link = addLink(*o, 0, *t);
      });
  tx.commit();
  return true;
}

bool StructureEditor::setGroupFile(KRVNode& top, const std::string& path) {
  if (isDisplayOnly(top) || top.kind() == NodeKind::kLink) return false;
  if (path.empty()) return fail(texts::kGroupFileTitle, std::string(texts::kEmptyFileName));
  std::string file = absoluteFromSystem(path);
  std::error_code ec;
  // An existing file only needs the user's consent; only answer 0 ("Continue") goes on.
  if (std::filesystem::exists(file, ec)) {
    Question q{std::string(texts::kGroupFileTitle),
               substituteArgs(texts::kGroupFileExists, {file}),
               {"Continue", "Cancel"},
               QuestionId::kGroupFileExists};
    if (ui_.ask(q) != 0) return false;
  }
  EditTransaction tx(current_, "Group File " + top.name());
  KRVNode* n = &top;
  auto copy = [](const GroupRecord* g) {
    return g ? std::make_unique<GroupRecord>(*g) : std::unique_ptr<GroupRecord>();
  };
  // The earlier record, or none, is copied for undo; after carries the node's name and the
  // absolute path.
  std::shared_ptr<const GroupRecord> before(copy(top.group()));
  auto after = std::make_shared<GroupRecord>();
  after->name = top.name();
  after->path = file;
  tx.change([n, before, copy] { n->setGroup(copy(before.get())); },
            [n, after, copy] { n->setGroup(copy(after.get())); });
  // The group shows as a row of its own, named as the group is, in sight.
  tx.setExpanded(top, true);
  // Any old group row is removed before the new one is inserted at groupRowIndex, so only one row
  // shows.
  if (KRVNode* row = groupRowOf(top)) tx.remove(*row);
  tx.insert(makeGroupRow(top), {&top, groupRowIndex(top)});
  tx.commit();
  return true;
}

}  // namespace krv
