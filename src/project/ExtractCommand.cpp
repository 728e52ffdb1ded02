#include "project/ExtractCommand.h"

#include <cctype>
#include <functional>
#include <set>

#include "app/AtomicFile.h"
#include "diagram/InformationTree.h"
#include "diagram/PageOrderReader.h"
#include "diagram/SDLObject.h"
#include "diagram/Storage.h"
#include "links/TextAnchors.h"
#include "model/NodeOperations.h"
#include "model/SystemFileReader.h"

namespace krv {
namespace {

constexpr int kCommentSymbol = 54;
constexpr int kTextTag = 12;

bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool hasKeyword(std::string_view line, const std::vector<std::string>& keywords) {
  for (const std::string& k : keywords) {
    if (k.empty()) continue;
    for (size_t i = 0; i + k.size() <= line.size(); ++i) {
      if (i > 0 && wordChar(line[i - 1])) continue;
      if (i + k.size() < line.size() && wordChar(line[i + k.size()])) continue;
      if (sameIgnoringCase(line.substr(i, k.size()), k)) return true;
    }
  }
  return false;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // find gives npos on the last line, and min turns that into the text's size.
    size_t nl = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(nl + 1, text.size()));
  }
  return lines;
}

std::string textOf(const InfoNode& n) {
  for (const InfoAttribute& a : n.attributes)
    if (a.tag == kTextTag) return std::string(a.value.begin(), a.value.end());
  for (const InfoNode& child : n.children)
    if (std::string t = textOf(child); !t.empty()) return t;
  return {};
}

// The selected texts of one page: comment symbols and texts with a keyword, in document order.
void extractFromPage(const std::vector<InfoNode>& nodes, const ExtractRequest& request,
                     const std::function<void(std::string_view)>& emit) {
  for (const InfoNode& n : nodes) {
    bool own = false;
    for (const InfoAttribute& a : n.attributes) {
      if (a.tag != kTextTag) continue;
      std::string text(a.value.begin(), a.value.end());
      own = true;
      // Every line of a comment symbol's text is emitted, but only the keyword lines of other
      // texts.
      bool comment = request.comments && n.type == kCommentSymbol;
      for (std::string_view line : splitLines(text))
        if (comment || hasKeyword(line, request.keywords)) emit(line);
    }
    // A comment whose text sits in a text node below it.
    if (!own && request.comments && n.type == kCommentSymbol) {
      // The children are not visited again here, so the text taken by textOf is not printed twice.
      for (std::string_view line : splitLines(textOf(n))) emit(line);
      continue;
    }
    extractFromPage(n.children, request, emit);
  }
}

bool extractFromDiagram(const std::string& file, const ExtractRequest& request, KWOutputStream& out,
                        std::string* err) {
  SDLObject object;
  std::string name;
  int type = 0, version = 0;
  std::vector<PageOrderEntry> pages;
  if (!object.openForReading(file, &name, &type, &version, err) ||
      !readPageOrder(object, type, &pages, err))
    return false;
  for (const PageOrderEntry& page : pages) {
    InformationTree tree;
    std::string ignored;
    if (!readInformationTree(object, kSDInformation, page.name, &tree, &ignored) &&
        !readInformationTree(object, 10, page.name, &tree, &ignored))
      continue;  // a page never drawn holds nothing
    extractFromPage(tree.nodes, request, [&](std::string_view line) {
      // Each line is printed as "file:page: text".
      out.writeLine(file + ":" + page.name + ": " + std::string(line));
    });
  }
  return true;
}

// Inside a /* */ comment at the start of the line, or not.
bool commentLine(std::string_view line, bool* inBlock) {
  bool any = *inBlock;
  for (size_t i = 0; i < line.size(); ++i) {
    if (*inBlock) {
      if (line.substr(i, 2) == "*/") *inBlock = false, ++i;
      continue;
    }
    if (line.substr(i, 2) == "//") return true;
    if (line.substr(i, 2) == "/*") *inBlock = true, any = true, ++i;
  }
  return any;
}

}  // namespace

std::vector<std::string> extractFromText(std::string_view text, const ExtractRequest& request) {
  std::vector<std::string> out;
  bool inBlock = false;
  size_t number = 0;
  for (std::string_view line : splitLines(text)) {
    ++number;
    bool comment = commentLine(line, &inBlock);
    // Numbers count from 1 over the lines of the given text, here the text left after anchor
    // stripping.
    if ((request.comments && comment) || hasKeyword(line, request.keywords))
      out.push_back(std::to_string(number) + ": " + std::string(line));
  }
  return out;
}

int runExtractCommand(const std::string& systemFile, ExtractRequest request, KWOutputStream& out,
                      KWOutputStream& err) {
  if (systemFile.empty()) {
    err.print("-extract: no system file given\n", kLogError);
    return 0;
  }
  // With no keywords, comments are extracted.
  if (request.keywords.empty()) request.comments = true;
  KRVSystem system;
  std::string messages;
  SystemReadStatus status = loadSystemFile(systemFile, system, true, err, &messages);
  // A read that only reports a version difference still counts as loaded.
  if (status != SystemReadStatus::kRead && status != SystemReadStatus::kVersionReport) {
    err.print(messages + "\n", kLogError);
    return 0;
  }
  bool ok = true;
  std::set<std::string> seen;
  system.walk([&](KRVNode& node) {
    if (!node.isFileNode() || static_cast<OFileNode&>(node).fileName().empty()) return true;
    std::string file = fileNameForDisplay(node, true), reason;
    // Two nodes showing the same file name are scanned once.
    if (!seen.insert(file).second) return true;
    if (node.kind() == NodeKind::kDiagram) {
      if (!extractFromDiagram(file, request, out, &reason)) {
        err.print(file + ": " + reason + "\n", kLogError);
        ok = false;
      }
    } else if (node.kind() == NodeKind::kOText) {
      std::string text;
      if (!readWholeFile(file, &text, &reason)) {
        err.print(file + ": " + reason + "\n", kLogError);
        ok = false;
        return true;
      }
      // The link anchors are the tool's marks, not the author's words.
      std::string plain;
      std::vector<TextAnchor> anchors;
      KWStringOutputStream ignored;
      (void)scanTextEndpoints(text, ignored, &plain, &anchors);
      for (const std::string& line : extractFromText(plain, request))
        out.writeLine(file + ":" + line);
    }
    return true;
  });
  // The result is 2 only when every file could be read, and 0 otherwise.
  return ok ? 2 : 0;
}

}  // namespace krv
