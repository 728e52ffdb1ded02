/*
 * Builds the text of an Analyzer order file into a caller's string. WriteAnalyzerScript writes the
 * parts in a fixed order: optional echo lines, the version tag and "New", and the directory
 * record. Next comes either a "Set-Input" line or the object lines, then the option commands or a
 * GR-PR file line, the header-import record, the job line, and the make record or an
 * "Include-File" line. The script ends with "Exit" when that is wanted. ObjectWriter walks each
 * tree depth-first with an explicit stack. Its line method composes one "Trellisor-Object" line
 * per document or module from skipped, separationMark and kindField.
 */
#include "project/AnalyzerScript.h"

#include <charconv>
#include <vector>

#include "model/LinkPaths.h"
#include "model/NodeOperations.h"
#include "model/SystemFileSections.h"
#include "model/SystemFileWriter.h"
#include "model/SystemPaths.h"
#include "options/OptionValues.h"

namespace krv {
namespace {

// Pages, links and the display's helper nodes have no line of their own, nor do their children.
bool skipped(const KRVNode& node) {
  // True means tree drops the node and its whole subtree, because children are pushed only after
  // this test.
  switch (node.kind()) {
    case NodeKind::kPage:
    case NodeKind::kLink:
    case NodeKind::kDirectory:
    case NodeKind::kMore:
    case NodeKind::kGroup:
    case NodeKind::kHeader:
    case NodeKind::kInstance:
    case NodeKind::kBookmark:
      return true;
    default:
      return false;
  }
}

// The separation mark the Analyzer is told for an SDL diagram: the make options decide, except
// for procedures under full separation and for every diagram under user-defined separation.
int separationMark(const KRVNode& node, const MakeOptions& make) {
  // Nodes that are not diagrams always get 0, whatever the separation setting.
  if (node.kind() != NodeKind::kDiagram) return 0;
  // Only the lowest flag bit is the node's own mark: flags 5 give 1, flags 4 give 0.
  int own = node.flags() & 1;
  switch (make.Separation) {
    case MakeDefs::kSeparationFull:
      // Under full separation a type 6 diagram keeps its own mark, and every other diagram type
      // gets 1.
      return node.type() == 6 ? own : 1;
    case MakeDefs::kSeparationUserDefined:
      return own;
    default:
      return 0;
  }
}

// The name of the first page among the document's pages, else of the page that follows it.
std::string pageName(const OFileNode& node, const KRVNode* next) {
  // Children come first, and the first child of page kind wins even when later children are pages
  // too.
  for (size_t i = 0; i < node.childCount(); ++i)
    if (node.child(i)->kind() == NodeKind::kPage) return node.child(i)->name();
  // tree clears next unless it shares the document's parent, so this is the page listed right
  // after the document at the same level.
  if (next && next->kind() == NodeKind::kPage) return next->name();
  // The stored page-name field is the last fallback, and a null field gives an empty name.
  const std::string* field = const_cast<OFileNode&>(node).pageNameField();
  return field ? *field : std::string();
}

// Writes the kind-dependent field of an object line. Its form is chosen in order: document name,
// bare dash, area chapter, MSC page, or quoted page.
void kindField(const OFileNode& node, const KRVNode* next, const MakeOptions& make,
               std::string& out) {
  // A make file-name prefix goes in front of the name: prefix "p_" and document name "x" give
  // "p_x", quoted.
  if (carriesDocName(node)) {
    if (make.FileNamePrefix.empty())
      appendQuoted(out, node.docName());
    else
      appendQuoted(out, make.FileNamePrefix + node.docName());
    return;
  }
  // Without a page-name field there is no page to report, so the field is a bare dash.
  if (!const_cast<OFileNode&>(node).pageNameField()) {
    out.push_back('-');
    return;
  }
  std::string page = pageName(node, next);
  // Areas write their chapter number, then a blank and the page if there is one: chapter 3 with
  // page "P1" gives "3 P1", quoted.
  if (node.kind() == NodeKind::kArea) {
    std::string field = std::to_string(static_cast<const AreaNode&>(node).chapterNumber());
    if (!page.empty()) field += " " + page;
    appendQuoted(out, field);
  } else if (node.kind() == NodeKind::kMSC) {
    // MSC pages are written unquoted, with a dash standing for an empty page.
    out.append(page.empty() ? std::string("-") : page);
  } else {
    appendQuoted(out, page);
  }
}

class ObjectWriter {
 public:
  // The path base and the absolute-path setting are read once here, so every line of the script
  // uses the same ones.
  ObjectWriter(const AnalyzerScriptInput& in, std::string& out)
      : in_(in),
        out_(out),
        base_(in.system->pathBase()),
        absolute_(in.system->directorySettings().absolutePath) {}

  void tree(const KRVNode& top, int level) {
    struct Item {
      const KRVNode* node;
      int level;
    };
    // The stack starts with top at the caller's level, and each child is one level deeper than its
    // parent.
    std::vector<Item> stack{{&top, level}};
    while (!stack.empty()) {
      Item item = stack.back();
      stack.pop_back();
      // Children are pushed in reverse, so the node popped after this one is its next sibling when
      // it has one.
      const KRVNode* next = stack.empty() ? nullptr : stack.back().node;
      // Only a sibling counts. After the last child, the stack top belongs to another parent, so
      // next becomes null.
      if (next && next->parent() != item.node->parent()) next = nullptr;
      if (skipped(*item.node)) continue;
      line(*item.node, item.level, next);
      // Pushing from the last child to the first makes the first child pop first, which keeps the
      // tree's order in the output.
      for (size_t i = item.node->childCount(); i-- > 0;)
        stack.push_back({item.node->child(i), item.level + 1});
    }
  }

 private:
  bool marked(const KRVNode& node) const {
    // With AnalyzeSelected set, only the analysed node itself is marked; otherwise each node's own
    // selection mark decides.
    if (in_.options->analyze.AnalyzeSelected) return &node == in_.node;
    return node.selectionMark();
  }

  void line(const KRVNode& node, int level, const KRVNode* next) {
    const OFileNode* file = asFileNode(&node);
    // Such nodes write nothing, but tree still visits their children.
    if (!file && node.kind() != NodeKind::kModule) return;  // no line of its own
    out_.append("Trellisor-Object ");
    appendNumber(level);
    out_.push_back(' ');
    appendNumber(node.type());
    out_.push_back(' ');
    appendQuoted(out_, node.name());
    // Modules end with a fixed empty path, two zeros, their extra text and a final 0, and skip
    // every file field.
    if (node.kind() == NodeKind::kModule) {
      out_.append(" \"\" 0 0 ");
      appendQuoted(out_, static_cast<const ModuleNode&>(node).extraText);
      out_.append(" 0\n");
      return;
    }
    out_.push_back(' ');
    appendPath(file->fileName());
    out_.push_back(' ');
    appendNumber(separationMark(node, in_.options->make));
    out_.push_back(' ');
    kindField(*file, next, in_.options->make, out_);
    out_.append(marked(node) ? " 1" : " 0");
    // The link list is a last quoted field, written only when the document has links and the list
    // comes out non-empty.
    if (file->hasLinks()) {
      std::string second = linkList(*file, 1);
      if (!second.empty()) {
        out_.push_back(' ');
        appendQuoted(out_, second, true);
      }
    }
    out_.push_back('\n');
  }

  // The path as the system file stores it; the base is found once per script, and most
  // documents lie below it, so their relative path is a tail of the stored one.
  void appendPath(std::string_view path) {
    // A document with no file gets kUnconnected, unquoted.
    if (path.empty()) {
      out_.append(kUnconnected);
    } else if (path[0] == '$' || absolute_) {
      appendQuoted(out_, path);
    } else if (base_.size() > 1 && path.size() > base_.size() + 1 && path.starts_with(base_) &&
               path[base_.size()] == '/') {
      appendQuoted(out_, path.substr(base_.size() + 1));
    } else {
      appendQuoted(out_, makeRelative(path, base_));
    }
  }
  void appendNumber(long long n) {
    // 24 bytes hold the longest long long in decimal (20 characters with its sign), so to_chars
    // always fits.
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out_.append(buf, static_cast<size_t>(end - buf));
  }

  const AnalyzerScriptInput& in_;
  std::string& out_;
  std::string base_;
  bool absolute_;
};

void appendRecord(const KRVOptions& record, std::string& out) {
  std::string text;
  record.Write(text, false);
  out.append(text);
}

}  // namespace

// Levels are counted from 0 at top, one more per generation.
void writeAnalyzerObjects(const AnalyzerScriptInput& in, const KRVNode& top, std::string& out) {
  ObjectWriter(in, out).tree(top, 0);
}

void WriteAnalyzerScript(const AnalyzerScriptInput& in, std::string& out) {
  const SystemOptions& o = *in.options;
  const bool echo = o.analyze.EchoAnalyzerCommands;
  const bool include = !in.includeFile.empty();
  // The reserve is the system's size hint plus 4096 bytes, so appending the script seldom
  // reallocates.
  out.reserve(out.size() + in.system->sizeHint() + 4096);
  if (echo) out.append("Set-Echo On\n");
  out.append(kSystemTag).append(kVersionText).append("\n");
  out.append("New\n");
  // Echo is turned on again after "New" when echoing is asked for.
  if (echo) out.append("Set-Echo On\n");
  appendRecord(o.directories, out);
  // An input file replaces the object lines. Otherwise only the analysed node's subtree is listed,
  // or, with no node, every root tree in turn, each from level 0.
  if (!in.inputFile.empty()) {
    out.append("Set-Input ").append(QuoteIfNeeded(in.inputFile)).append("\n");
  } else if (in.node) {
    writeAnalyzerObjects(in, *in.node, out);
  } else {
    for (const auto& root : in.system->roots()) writeAnalyzerObjects(in, *root, out);
  }
  // An include file replaces the analyzer option commands here with the GR-PR file line, and
  // replaces the make record at the end.
  if (include)
    out.append("GR-PR-File ").append(QuoteIfNeeded(o.analyze.GRPRFile)).append("\n");
  else
    out.append(o.analyzerCommands());
  // This line is written only when no synonym file is set and the analysed node is a diagram.
  if (o.analyze.SynonymFileName.empty() && in.node && in.node->kind() == NodeKind::kDiagram)
    out.append("Set-Synonym Off\n");  // documents carry no synonym file of their own
  appendRecord(o.h2sdl, out);
  if (!in.importOptionsFile.empty())
    out.append("CPP2SDL-Import-File ").append(QuoteIfNeeded(in.importOptionsFile)).append("\n");
  if (!in.jobCommand.empty()) out.append(in.jobCommand).append("\n");
  if (include)
    out.append("Include-File ").append(QuoteIfNeeded(in.includeFile)).append("\n");
  else
    appendRecord(o.make, out);
  if (echo) out.append("Set-Echo Off\n");
  // Both TerminateAnalyzer and a graphical run are needed for "Exit".
  if (o.analyze.TerminateAnalyzer && in.graphics) out.append("Exit\n");
}

}  // namespace krv
