// Split and Join of SDL diagrams: the files are cut and joined in memory (diagram/DiagramParts),
// then written through the atomic writer; the tree takes the parts in the diagram's place. The
// edit records every file's bytes from before, so Undo brings the files back as well.
#include <unistd.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "diagram/BlockFile.h"
#include "diagram/DiagramParts.h"
#include "diagram/DiagramTypeCode.h"
#include "diagram/ReferenceSymbols.h"
#include "diagram/SDLObject.h"
#include "model/NodeFactory.h"
#include "model/NodeKinds.h"
#include "model/SystemPaths.h"
#include "project/editing/EditTexts.h"
#include "project/editing/StructureEditor.h"

namespace krv {
namespace {

// These are appended to the diagram name for the parts. join recognizes part one by the suffix,
// ignoring case, and strips it to get the base name.
constexpr std::string_view kPartOne = "_Part1";
constexpr std::string_view kPartTwo = "_Part2";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns the extension with its dot when the last dot lies after the last slash and is not the
// first character of the name. "/d/a.sdl" gives ".sdl"; "/d/.x" and "/d.v/a" fall back to the
// type's suffix.
std::string suffixOf(const std::string& path, int type) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
    return path.substr(dot);
  return "." + std::string(suffixOfDiagramType(type));
}

std::string directoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  // "/a/b.sdl" gives "/a", while "b.sdl" and "/b.sdl" both give "/".
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

FileBytes toBytes(const std::string& s) { return FileBytes(s.begin(), s.end()); }
std::string toText(const FileBytes& b) { return std::string(b.begin(), b.end()); }

// The (entity class, name) pairs the reference symbols of a diagram file name.
std::set<std::pair<int, std::string>> referencesOf(const FileBytes& file, const std::string& path) {
  std::set<std::pair<int, std::string>> out;
  // The reader borrows the buffer, so it is given a copy. Any open or read failure yields an empty
  // set, which sends every child to part one.
  FileBytes copy = file;
  SDLObject object;
  std::string name, err;
  int type = 0, version = 0;
  if (!object.openForReading(std::make_unique<BorrowedBufferFile>(&copy), path, &name, &type,
                             &version, &err))
    return out;
  std::vector<ReferenceSymbolEntry> entries;
  ReaderMessages messages;
  if (readReferenceSymbols(object, path, type, false, &entries, &messages))
    for (const ReferenceSymbolEntry& r : entries) out.insert({r.entityClass, lower(r.name)});
  return out;
}

// The children of node that belong to the documents below it (not its pages or group row).
std::vector<KRVNode*> documentChildren(const KRVNode& node) {
  std::vector<KRVNode*> out;
  for (size_t i = 0; i < node.childCount(); ++i) {
    NodeKind k = node.child(i)->kind();
    if (k != NodeKind::kPage && k != NodeKind::kGroup) out.push_back(node.child(i));
  }
  return out;
}

std::vector<KRVNode*> pageChildren(const KRVNode& node) {
  std::vector<KRVNode*> out;
  for (size_t i = 0; i < node.childCount(); ++i)
    if (node.child(i)->kind() == NodeKind::kPage) out.push_back(node.child(i));
  return out;
}

// Only a diagram bound to a file has a file whose reference symbols can be rewritten.
DiagramNode* asConnectedDiagram(KRVNode* node) {
  if (!node || node->kind() != NodeKind::kDiagram) return nullptr;
  auto* d = static_cast<DiagramNode*>(node);
  return d->fileName().empty() ? nullptr : d;
}

}  // namespace

bool StructureEditor::canSplit(const KRVNode& node) {
  return node.kind() == NodeKind::kDiagram &&
         !static_cast<const DiagramNode&>(node).fileName().empty();
}

std::string StructureEditor::proposedPartFile(const DiagramNode& node, int part) const {
  // With no file, a placeholder name under the system base supplies the directory and has no
  // extension, so the type's suffix is used. For "Ctl" at ".../sys/ctl.sdl", part 2 gives
  // ".../sys/Ctl_Part2.sdl".
  std::string path = node.fileName().empty() ? current_.system().pathBase() + "/x"
                                             : absoluteFromSystem(node.fileName());
  return directoryPart(path) + "/" + node.name() + std::string(part == 1 ? kPartOne : kPartTwo) +
         suffixOf(path, node.type());
}

std::string StructureEditor::proposedJoinFile(const DiagramNode& partOne) const {
  const std::string& name = partOne.name();
  // Returns empty unless the name is longer than the suffix, ends with it and has a file.
  // "Ctl_part1" at ".../a/x.sdl" gives ".../a/Ctl.sdl".
  if (name.size() <= kPartOne.size() || !lower(name).ends_with(lower(kPartOne)) ||
      partOne.fileName().empty())
    return {};
  std::string path = absoluteFromSystem(partOne.fileName());
  return directoryPart(path) + "/" + name.substr(0, name.size() - kPartOne.size()) +
         suffixOf(path, partOne.type());
}

std::vector<std::string> StructureEditor::splitPages(const DiagramNode& node) const {
  std::vector<std::string> pages;
  std::string text, err;
  if (node.fileName().empty()) return pages;
  std::string path = absoluteFromSystem(node.fileName());
  if (!readWholeFile(path, &text, &err) || !diagramPageNames(toBytes(text), path, &pages, &err))
    return {};
  // The first page is dropped because it can never start part two. A read failure shows as no
  // pages.
  if (!pages.empty()) pages.erase(pages.begin());
  return pages;
}

DiagramNode* StructureEditor::partTwoOf(DiagramNode& partOne) {
  const std::string& name = partOne.name();
  if (name.size() <= kPartOne.size() || !lower(name).ends_with(lower(kPartOne))) return nullptr;
  // The match is a sibling diagram of the same type named base plus _Part2, ignoring case.
  std::string wanted = lower(name.substr(0, name.size() - kPartOne.size()) + std::string(kPartTwo));
  KRVNode* parent = partOne.parentNode();
  if (!parent) return nullptr;
  for (size_t i = 0; i < parent->childCount(); ++i) {
    KRVNode* c = parent->child(i);
    if (c != &partOne && c->kind() == NodeKind::kDiagram && c->type() == partOne.type() &&
        lower(c->name()) == wanted)
      return static_cast<DiagramNode*>(c);
  }
  return nullptr;
}

bool StructureEditor::writableTarget(std::string_view title, const std::string& path) {
  std::string dir = directoryPart(path);
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec))
    return fail(title, substituteArgs(texts::kCheckError, {dir, texts::kPathDoesNotExist}));
  // access with W_OK asks whether this process may create files in the directory.
  if (::access(dir.c_str(), W_OK) != 0)
    return fail(title, substituteArgs(texts::kReadOnlyDirectory, {dir}));
  return true;
}

bool StructureEditor::writeFiles(EditTransaction& tx, std::string_view title,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
  // For each file, the old bytes are read when it exists, then the new bytes are written
  // atomically and a step is recorded. If a later file fails, the uncommitted transaction puts
  // back the files already written.
  for (const auto& [path, bytes] : files) {
    std::string before, err;
    bool existed = std::filesystem::exists(path);
    if (existed && !readWholeFile(path, &before, &err))
      return fail(title, substituteArgs(texts::kCouldNotLoad, {path, err}));
    if (!writeFileAtomically(path, bytes, &err))
      return fail(title, substituteArgs(texts::kCouldNotWrite, {path, err}));
    UserInterface* ui = &ui_;
    std::string t(title);
    // Undo and redo cannot return a failure, so they report it through the interface. The closure
    // holds the interface pointer and a copy of the title because the step outlives this call.
    auto put = [ui, t](const std::string& p, const std::string& b) {
      std::string why;
      if (!writeFileAtomically(p, b, &why))
        ui->showError(t, substituteArgs(texts::kCouldNotWrite, {p, why}));
    };
    std::string p = path, after = bytes;
    tx.record(
        [put, p, existed, before] {
          // Undo writes the old bytes back, or deletes a file that did not exist before the
          // command.
          if (existed)
            put(p, before);
          else
            (void)::unlink(p.c_str());
        },
        [put, p, after] { put(p, after); });
  }
  return true;
}

bool StructureEditor::split(DiagramNode& node, const SplitInput& input) {
  const std::string_view title = texts::kSplitTitle;
  if (!canSplit(node)) return false;
  const std::string path = absoluteFromSystem(node.fileName());
  if (node.openDocument()) return fail(title, substituteArgs(texts::kPartInEditor, {path}));
  if (node.group()) return false;  // its subtree lives in a group file: split below the group
  std::string text, err;
  std::vector<std::string> pages;
  if (!readWholeFile(path, &text, &err) || !diagramPageNames(toBytes(text), path, &pages, &err))
    return fail(title, substituteArgs(texts::kCouldNotLoad, {path, err}));
  size_t first = 0;
  while (first < pages.size() && pages[first] != input.firstPage) ++first;
  if (first == 0 || first >= pages.size())
    return fail(title, substituteArgs(texts::kSplitNoPage, {path, input.firstPage}));
  if (input.partOne.empty() || input.partTwo.empty())
    return fail(title, std::string(texts::kEmptyFileName));
  const std::string one = absoluteFromSystem(input.partOne);
  const std::string two = absoluteFromSystem(input.partTwo);
  if (one == two) return fail(title, substituteArgs(texts::kSplitSameFile, {one}));
  for (const std::string& target : {one, two}) {
    if (!writableTarget(title, target)) return false;
    // The diagram's own file is not asked about, since it is being replaced anyway.
    if (target != path && std::filesystem::exists(target)) {
      Question q{std::string(title),
                 substituteArgs(texts::kOverwriteFile, {target}),
                 {"Overwrite", "Cancel"},
                 QuestionId::kOverwrite};
      if (ui_.ask(q) != 0) return false;
    }
  }
  const std::string nameOne = node.name() + std::string(kPartOne);
  const std::string nameTwo = node.name() + std::string(kPartTwo);
  FileBytes source = toBytes(text), partOne, partTwo;
  // The parts take the page ranges [0, first) and [first, size).
  if (!diagramPart(source, path, 0, first, nameOne, node.type(), &partOne, &err) ||
      !diagramPart(source, path, first, pages.size(), nameTwo, node.type(), &partTwo, &err))
    return fail(title, substituteArgs(texts::kCouldNotLoad, {path, err}));
  std::vector<std::pair<std::string, std::string>> files{{one, toText(partOne)},
                                                         {two, toText(partTwo)}};
  // The parent diagram's reference symbol names both parts from now on.
  if (DiagramNode* parent = asConnectedDiagram(node.parentNode())) {
    std::string parentPath = absoluteFromSystem(parent->fileName());
    if (parent->openDocument())
      return fail(title, substituteArgs(texts::kPartInEditor, {parentPath}));
    std::string parentText;
    FileBytes parentBytes;
    int changed = 0;
    if (!readWholeFile(parentPath, &parentText, &err) ||
        !rewriteReferences(&(parentBytes = toBytes(parentText)), parentPath,
                           ReferenceRewrite::kSplit, node.type(), node.name(), nameOne, nameTwo,
                           &changed, &err))
      return fail(title, substituteArgs(texts::kCouldNotLoad, {parentPath, err}));
    // The parent's file is rewritten only when some reference symbol actually changed.
    if (changed > 0) files.emplace_back(parentPath, toText(parentBytes));
  }
  // This is computed before the transaction: children that part two's reference symbols name go
  // under part two, and the rest go under part one.
  const auto inPartTwo = referencesOf(partTwo, two);

  // From here on every change goes through tx, so a return before commit undoes the files written
  // and the nodes inserted.
  EditTransaction tx(current_, "Split " + node.name());
  if (!writeFiles(tx, title, files)) return false;
  NodePlace place = placeOf(current_.system(), node);
  KRVNode* parts[2] = {};
  const std::string* names[2] = {&nameOne, &nameTwo};
  const std::string* paths[2] = {&one, &two};
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<KRVNode> part = NodeFactory::forTypeCode(node.typeCode());
    part->setName(*names[i]);
    part->setDisplayState(true, node.expanded());
    // Part one takes the diagram's index and part two the next one. The original is pushed down
    // two places and is removed last.
    parts[i] = tx.insert(std::move(part), {place.parent, place.index + static_cast<size_t>(i)});
    tx.setFile(static_cast<OFileNode&>(*parts[i]), *paths[i]);
  }
  size_t pageIndex = 0;
  for (KRVNode* page : pageChildren(node)) {
    // Tree pages are counted in order: with first 1, page 0 goes to part one and later pages go to
    // part two.
    KRVNode* to = parts[pageIndex++ < first ? 0 : 1];
    tx.move(*page, {to, to->childCount()});
  }
  for (KRVNode* child : documentChildren(node)) {
    KRVNode* to = parts[inPartTwo.count({child->type(), lower(child->name())}) ? 1 : 0];
    tx.move(*child, {to, to->childCount()});
  }
  // The diagram is removed only after its children have moved out, so only links into what is left
  // travel with it.
  tx.remove(node);
  tx.select(parts[0]);
  tx.commit();
  return true;
}

bool StructureEditor::join(DiagramNode& partOne, const std::string& input) {
  const std::string_view title = texts::kJoinTitle;
  if (!canSplit(partOne)) return false;
  DiagramNode* partTwo = partTwoOf(partOne);
  const std::string& nameOne = partOne.name();
  const std::string name =
      nameOne.substr(0, nameOne.size() - std::min(nameOne.size(), kPartOne.size()));
  if (!partTwo || partTwo->fileName().empty())
    return fail(title, substituteArgs(texts::kNoPartTwo,
                                      {partOne.label(true), name + std::string(kPartTwo)}));
  if (partOne.group() || partTwo->group()) return false;
  const std::string pathOne = absoluteFromSystem(partOne.fileName());
  const std::string pathTwo = absoluteFromSystem(partTwo->fileName());
  const std::array<const DiagramNode*, 2> both{&partOne, partTwo};
  for (const DiagramNode* d : both)
    if (d->openDocument())
      return fail(title, substituteArgs(texts::kPartInEditor, {absoluteFromSystem(d->fileName())}));
  if (input.empty()) return fail(title, std::string(texts::kEmptyFileName));
  const std::string target = absoluteFromSystem(input);
  if (!writableTarget(title, target)) return false;
  // Overwriting either part's own file is not asked about, since both parts are being replaced.
  if (target != pathOne && target != pathTwo && std::filesystem::exists(target)) {
    Question q{std::string(title),
               substituteArgs(texts::kOverwriteFile, {target}),
               {"Overwrite", "Cancel"},
               QuestionId::kOverwrite};
    if (ui_.ask(q) != 0) return false;
  }
  std::string textOne, textTwo, err;
  if (!readWholeFile(pathOne, &textOne, &err))
    return fail(title, substituteArgs(texts::kCouldNotLoad, {pathOne, err}));
  if (!readWholeFile(pathTwo, &textTwo, &err))
    return fail(title, substituteArgs(texts::kCouldNotLoad, {pathTwo, err}));
  FileBytes joined;
  if (!joinDiagramParts(toBytes(textOne), pathOne, toBytes(textTwo), pathTwo, name, partOne.type(),
                        &joined, &err))
    return fail(title, substituteArgs(texts::kCouldNotLoad, {pathOne, err}));
  std::vector<std::pair<std::string, std::string>> files{{target, toText(joined)}};
  if (DiagramNode* parent = asConnectedDiagram(partOne.parentNode())) {
    std::string parentPath = absoluteFromSystem(parent->fileName());
    if (parent->openDocument())
      return fail(title, substituteArgs(texts::kPartInEditor, {parentPath}));
    std::string parentText;
    FileBytes parentBytes;
    int changed = 0;
    if (!readWholeFile(parentPath, &parentText, &err) ||
        !rewriteReferences(&(parentBytes = toBytes(parentText)), parentPath,
                           ReferenceRewrite::kJoin, partOne.type(), name, nameOne, partTwo->name(),
                           &changed, &err))
      return fail(title, substituteArgs(texts::kCouldNotLoad, {parentPath, err}));
    if (changed > 0) files.emplace_back(parentPath, toText(parentBytes));
  }

  EditTransaction tx(current_, "Join " + name);
  if (!writeFiles(tx, title, files)) return false;
  NodePlace place = placeOf(current_.system(), partOne);
  std::unique_ptr<KRVNode> whole = NodeFactory::forTypeCode(partOne.typeCode());
  whole->setName(name);
  whole->setDisplayState(true, partOne.expanded());
  // The joined node takes part one's place; the removals below then clear both parts' rows.
  KRVNode* joinedNode = tx.insert(std::move(whole), place);
  tx.setFile(static_cast<OFileNode&>(*joinedNode), target);
  // All pages of part one come before those of part two, so page order is kept; document children
  // follow in the same order.
  for (DiagramNode* part : std::array<DiagramNode*, 2>{&partOne, partTwo})
    for (KRVNode* page : pageChildren(*part))
      tx.move(*page, {joinedNode, joinedNode->childCount()});
  for (DiagramNode* part : std::array<DiagramNode*, 2>{&partOne, partTwo})
    for (KRVNode* child : documentChildren(*part))
      tx.move(*child, {joinedNode, joinedNode->childCount()});
  // Both parts are removed only after their pages and documents have moved to the joined node.
  tx.remove(partOne);
  tx.remove(*partTwo);
  tx.select(joinedNode);
  tx.commit();
  return true;
}

}  // namespace krv
