/*
 * Builds the one import text of an Analyzer run without windows. importOptionsText starts with
 * cpp2sdlOptionsBlock, which takes the options record's Write output, drops a leading command word
 * and trailing newlines and blanks, and wraps the rest in the block lines. It then walks the
 * system, and for each connected node of type 52 or 53 it reads the file, removes that file's own
 * block with withoutOptionsBlock and appends the rest. The first file that cannot be read makes
 * the whole result false.
 */
#include "project/ImportOptionsFile.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "app/AtomicFile.h"
#include "model/NodeKinds.h"
#include "model/SystemPaths.h"

namespace krv {
namespace {

constexpr std::string_view kBlockStart = "CPP2SDLOPTIONS {";
// 16 << 20 bytes is 16 MiB for each import file.
constexpr std::uint64_t kMaxImportFileBytes = 16 << 20;

std::string_view trimmed(std::string_view line) {
  // A trailing "\r" is trimmed along with blanks and tabs, so lines ending in CRLF still equal the
  // block markers.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

bool isImportNode(const KRVNode& n) { return n.type() == 52 || n.type() == 53; }

}  // namespace

std::string cpp2sdlOptionsBlock(const CPP2SDLOptionsStruct& options) {
  std::string line;
  options.Write(line, false);
  constexpr std::string_view kCommand = "CPP2SDL-Options ";
  // The block holds only the options, so a leading command word is dropped.
  if (line.starts_with(kCommand)) line.erase(0, kCommand.size());
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  // The options "a b" give "CPP2SDLOPTIONS {\na b\n}\n".
  return std::string(kBlockStart) + "\n" + line + "\n}\n";
}

std::string withoutOptionsBlock(std::string_view importText) {
  // The lines as [begin, end) offsets, each with its newline.
  std::vector<std::pair<size_t, size_t>> lines;
  // Each line keeps its newline in its [begin, end) range, so cutting between lines keeps the text
  // around the block byte for byte.
  for (size_t at = 0; at < importText.size();) {
    size_t nl = importText.find('\n', at);
    size_t end = nl == std::string_view::npos ? importText.size() : nl + 1;
    lines.emplace_back(at, end);
    at = end;
  }
  auto text = [&](size_t i) {
    std::string_view line = importText.substr(lines[i].first, lines[i].second - lines[i].first);
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return trimmed(line);
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only the first start line counts, and the first "}" line after it closes the block.
    // Everything from the start line through that "}" line is cut.
    if (text(i) != kBlockStart) continue;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      if (text(j) != "}") continue;
      // "x\nCPP2SDLOPTIONS {\n o\n}\ny\n" becomes "x\ny\n".
      return std::string(importText.substr(0, lines[i].first)) +
             std::string(importText.substr(lines[j].second));
    }
    break;  // a block that never ends is not taken for one: the text stays as it is
  }
  return std::string(importText);
}

bool importOptionsText(const KRVSystem& system, const CPP2SDLOptionsStruct& options,
                       std::string* text, std::string* err) {
  *text = cpp2sdlOptionsBlock(options);
  bool ok = true;
  system.walk([&](KRVNode& n) {
    if (!isImportNode(n) || !n.isFileNode()) return true;
    const std::string& name = static_cast<const OFileNode&>(n).fileName();
    if (name.empty()) return true;  // not connected: nothing to add
    std::string path = expandDollarPath(name), importText, why;
    if (!readWholeFile(path, &importText, &why, kMaxImportFileBytes)) {
      *err = path + ": " + why;
      ok = false;
      // *err names this file, and ok stays false, so the caller gets false even though *text
      // already holds the files read before it.
      return false;
    }
    std::string rest = withoutOptionsBlock(importText);
    // A missing final newline is added, so the next file's text starts on a line of its own.
    if (!rest.empty() && rest.back() != '\n') rest.push_back('\n');
    text->append(rest);
    return true;
  });
  return ok;
}

}  // namespace krv
