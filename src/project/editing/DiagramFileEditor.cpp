/*
 * Rewrites diagram files on disk rather than the tree. The two edits here are updating kernel
 * headings and resetting change bars. Both take the diagrams from selectedDiagrams, check each
 * one, ask the user through ui_, and change files one at a time. Each file written is recorded in
 * one EditTransaction as an undo and a redo closure that share the bytes by shared_ptr. The
 * transaction is committed only when at least one file changed, so an edit that touches nothing
 * leaves the history as it was.
 */
#include "project/editing/DiagramFileEditor.h"

#include <unistd.h>

#include <memory>
#include <set>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "diagram/ChangeBars.h"
#include "diagram/DiagramHeading.h"
#include "diagram/KernelHeading.h"
#include "model/NodeKinds.h"
#include "model/SystemPaths.h"
#include "project/editing/EditHistory.h"
#include "project/editing/EditTexts.h"

namespace krv {
namespace {

// A diagram whose heading names its kind; the other document types carry no kernel heading.
bool hasKernelHeading(const DiagramNode& node) { return headingKindWord(node.type()) != " "; }

// Returns null for any node that is not a diagram, so callers can test and cast in one step.
DiagramNode* asDiagram(KRVNode& node) {
  return node.kind() == NodeKind::kDiagram ? static_cast<DiagramNode*>(&node) : nullptr;
}

// Collects top itself when it is a diagram, and every diagram below it; the walk never stops early
// because the visitor always returns true.
void collectDiagrams(KRVNode& top, std::vector<DiagramNode*>* out) {
  top.walk([out](KWTreeNode& tn) {
    if (DiagramNode* d = asDiagram(static_cast<KRVNode&>(tn))) out->push_back(d);
    return true;
  });
}

// Makes a document's file name absolute after expanding it. A leading '/' is kept as it is.
// Otherwise the name is resolved against the system's path base when a system file is named, else
// against the working directory, falling back to "/" when getcwd fails.
std::string absolutePath(const CurrentSystem& current, const std::string& path) {
  std::string expanded = expandDollarPath(path);
  if (!expanded.empty() && expanded[0] == '/') return makeAbsolute(expanded, "/");
  if (!current.systemFileName().empty()) return makeAbsolute(expanded, current.system().pathBase());
  char cwd[4096];
  return makeAbsolute(expanded, ::getcwd(cwd, sizeof cwd) ? cwd : "/");
}

}  // namespace

// Climbs from a page to its owner first, so selecting page 3 of a diagram acts on the whole
// diagram and the diagrams below it.
std::vector<DiagramNode*> selectedDiagrams(const CurrentSystem& current, KRVNode* selected) {
  std::vector<DiagramNode*> diagrams;
  // A page stands for the diagram it belongs to.
  while (selected && selected->kind() == NodeKind::kPage) selected = selected->parentNode();
  if (selected) {
    collectDiagrams(*selected, &diagrams);
  } else {
    for (const auto& root : current.roots()) collectDiagrams(*root, &diagrams);
  }
  return diagrams;
}

// Compares absolute paths, so "a.krd" and "/proj/a.krd" count as the same file when the system
// lives in /proj. Nodes with an empty file name are skipped, and the walk stops at the first
// repeat.
bool hasMultipleBindings(const CurrentSystem& current) {
  std::set<std::string> seen;
  bool twice = false;
  current.system().walk([&](KRVNode& n) {
    if (!n.isFileNode()) return true;
    const std::string& file = static_cast<OFileNode&>(n).fileName();
    if (!file.empty() && !seen.insert(absolutePath(current, file)).second) twice = true;
    return !twice;
  });
  return twice;
}

// Resolves the file the same way hasMultipleBindings does, so the file read is the one whose
// duplicates were checked.
std::string DiagramFileEditor::pathOf(const DiagramNode& node) const {
  return absolutePath(current_, node.fileName());
}

// Returns true only when at least one heading was rewritten and committed.
bool DiagramFileEditor::updateHeadings(const std::vector<DiagramNode*>& diagrams) {
  std::vector<DiagramNode*> candidates;
  for (DiagramNode* d : diagrams)
    if (hasKernelHeading(*d) && !d->fileName().empty()) candidates.push_back(d);
  // Diagrams without a kernel heading or without a file are dropped before any question is asked;
  // if none remain, only an error is shown.
  if (candidates.empty()) {
    ui_.showError(texts::kUpdateHeadingsTitle, texts::kNoDiagramsForHeadings);
    return false;
  }
  // Button 0 is "Continue"; any other answer, including closing the question, ends the edit before
  // anything is read.
  if (hasMultipleBindings(current_)) {
    Question q{std::string(texts::kUpdateHeadingsTitle),
               std::string(texts::kMultipleBindings),
               {"Continue", "Cancel"},
               QuestionId::kMultipleBindings};
    if (ui_.ask(q) != 0) return false;
  }
  ui_.showStatus(texts::kCheckingHeadings);
  EditTransaction tx(current_, "Update Headings");
  bool all = false;
  for (DiagramNode* d : candidates) {
    std::string path = pathOf(*d);
    std::string current, err;
    bool has = false;
    // A file that cannot be read is reported and skipped, and the loop goes on with the next
    // diagram.
    if (!readKernelHeading(path, &current, &has, &err)) {
      ui_.showError(texts::kUpdateHeadingsTitle, substituteArgs(texts::kCouldNotLoad, {path, err}));
      continue;
    }
    std::string correct = kernelHeadingFor(d->type(), d->docName());
    // A file that already has the right heading is neither asked about nor written.
    if (has && current == correct) continue;
    // A file open in an editor is not rewritten, so the editor cannot later save its old heading
    // over the new one.
    if (d->openDocument()) {
      ui_.showError(texts::kUpdateHeadingsTitle, substituteArgs(texts::kHeadingInEditor, {path}));
      continue;
    }
    if (!all) {
      Question q{std::string(texts::kUpdateHeadingsTitle),
                 substituteArgs(texts::kHeadingQuestion, {current, correct, path}),
                 {"Update\nAll", "No\nUpdate", "Cancel"},
                 QuestionId::kUpdateHeading};
      // Button 0 updates this file and stops asking for the rest, button 1 skips only this file,
      // and anything else stops the loop with what was already rewritten kept.
      int button = ui_.ask(q);
      if (button == 1) continue;
      if (button != 0) break;
      all = true;
    }
    // Filled by rewriteKernelHeading with the file's bytes before the change; shared with the undo
    // closure so they outlive this loop.
    auto before = std::make_shared<std::string>();
    if (!rewriteKernelHeading(path, correct, before.get(), &err)) {
      ui_.showError(texts::kUpdateHeadingsTitle,
                    substituteArgs(texts::kCouldNotWriteHeading, {path, err}));
      continue;
    }
    // Undo writes back the saved bytes. Redo rewrites the heading again instead of storing the new
    // file.
    tx.record(
        [path, before] {
          std::string ignored;
          (void)writeFileAtomically(path, *before, &ignored);
        },
        [path, correct] {
          std::string ignored;
          (void)rewriteKernelHeading(path, correct, nullptr, &ignored);
        });
  }
  // The headings rewritten before a Cancel stay rewritten, and Undo takes them back.
  bool changed = !tx.empty();
  if (changed) tx.commit();
  ui_.showStatus(texts::kUpdateHeadingsDone);
  return changed;
}

// Returns true only when at least one file was written and the transaction committed.
bool DiagramFileEditor::resetChangeBars(const std::vector<DiagramNode*>& diagrams) {
  std::vector<std::string> problems;
  std::vector<DiagramNode*> writable;
  for (DiagramNode* d : diagrams) {
    if (d->fileName().empty()) continue;  // its unsaved buffer is the editor's to reset
    size_t before = problems.size();
    // checkWritable appends this diagram's problems to problems, so its growth tells whether the
    // diagram can be written.
    d->checkWritable(problems);
    // The editor holds the file and would write its own bars back over the reset.
    if (problems.size() == before && d->openDocument())
      problems.push_back(d->label(true, false, true) + ": " +
                         std::string(texts::kLoadedInEditorReason));
    if (problems.size() == before) writable.push_back(d);
  }
  // Only when no diagram has a file at all does the plain "no diagrams" error appear.
  if (writable.empty() && problems.empty()) {
    ui_.showError(texts::kChangeBarsTitle, texts::kNoDiagramsForChangeBars);
    return false;
  }
  std::string text;
  if (!problems.empty()) {
    text = std::string(texts::kCanNotResetIn);
    for (const std::string& p : problems) text += "\n" + p;
  }
  // When nothing can be written, the problem list is shown as an error with no question.
  if (writable.empty()) {
    ui_.showError(texts::kResetChangeBarsTitle, text);
    return false;
  }
  if (!text.empty()) text += "\n\n";
  text += texts::kResetIn;
  for (const DiagramNode* d : writable) text += "\n" + d->label(true, false, true);
  Question q{std::string(texts::kResetChangeBarsTitle),
             text,
             {"Reset", "Cancel"},
             QuestionId::kResetChangeBars};
  if (ui_.ask(q) != 0) return false;
  EditTransaction tx(current_, "Reset Change Bars");
  for (DiagramNode* d : writable) {
    std::string path = pathOf(*d);
    std::string before, err;
    if (!readWholeFile(path, &before, &err)) {
      ui_.showError(texts::kResetChangeBarsTitle,
                    substituteArgs(texts::kCouldNotLoad, {path, err}));
      continue;
    }
    std::vector<std::uint8_t> bytes(before.begin(), before.end());
    int cleared = 0;
    // Qualified so that it calls the free function that edits the bytes; unqualified, the name
    // would find this member function first.
    if (!krv::resetChangeBars(&bytes, path, &cleared, &err)) {
      ui_.showError(texts::kResetChangeBarsTitle,
                    substituteArgs(texts::kCouldNotLoad, {path, err}));
      continue;
    }
    if (cleared == 0) continue;  // nothing to reset: the file stays as it is, time stamp and all
    auto after = std::make_shared<std::string>(bytes.begin(), bytes.end());
    // The atomic write leaves the old file whole on failure, so the skipped diagram needs no undo
    // record.
    if (!writeFileAtomically(path, *after, &err)) {
      ui_.showError(texts::kResetChangeBarsTitle,
                    substituteArgs(texts::kCouldNotWrite, {path, err}));
      continue;
    }
    // The bytes read before the reset move into shared storage for undo; redo writes the stored
    // result again.
    auto old = std::make_shared<std::string>(std::move(before));
    tx.record(
        [path, old] {
          std::string ignored;
          (void)writeFileAtomically(path, *old, &ignored);
        },
        [path, after] {
          std::string ignored;
          (void)writeFileAtomically(path, *after, &ignored);
        });
  }
  bool changed = !tx.empty();
  if (changed) tx.commit();
  return changed;
}

}  // namespace krv
