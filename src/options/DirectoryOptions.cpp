/*
 * Holds the open system's source and target directories and the switch for absolute paths, all
 * driven by the row table kRows: setting defaults, reading a key, writing the section or the
 * Analyzer commands, and loading preferences each go through the shared row helpers. Only the two
 * directory rows carry an Analyzer command, and each writes its directory made absolute through
 * absoluteDirectory.
 */
#include "options/DirectoryOptions.h"

#include "app/PathNames.h"

namespace krv {
namespace {

using Row = OptionRow<DirectoryOptions>;

// Writes one Analyzer command line, such as Source-Directory followed by the quoted directory and
// a newline.
void writeDirectoryCommand(std::string& out, std::string_view command, const std::string& dir) {
  out.append(command).append(" ").append(QuoteIfNeeded(dir)).append("\n");
}

const Row kRows[] = {
    {.key = "AbsolutePath",
     .kind = OptionKind::kBool,
     .field = &DirectoryOptions::AbsolutePath,
     .defaultText = "False",
     .resource = "Trellisor*AbsolutePath"},
    {.key = "SourceDirectory",
     .kind = OptionKind::kQuotedText,
     .field = &DirectoryOptions::SourceDirectory,
     .resource = "Trellisor*SourceDirectory",
     .analyzer =
         [](const DirectoryOptions& r, std::string& out) {
           writeDirectoryCommand(out, "Source-Directory", r.absoluteSource());
         }},
    {.key = "TargetDirectory",
     .kind = OptionKind::kQuotedText,
     .field = &DirectoryOptions::TargetDirectory,
     .resource = "Trellisor*TargetDirectory",
     .analyzer =
         [](const DirectoryOptions& r, std::string& out) {
           writeDirectoryCommand(out, "Target-Directory", r.absoluteTarget());
         }},
};

}  // namespace

std::span<const Row> DirectoryOptions::rows() { return kRows; }

void DirectoryOptions::SetDefaults() { setRowDefaults(*this, rows()); }

void DirectoryOptions::Write(std::string& out, bool toSystemFile) const {
  // Write replaces the text in out rather than appending to it.
  out.clear();
  if (toSystemFile)
    writeRowsToFile(*this, rows(), out);
  else
    writeRowsToAnalyzer(*this, rows(), out);
}

bool DirectoryOptions::ReadOption(std::string_view key, std::string_view value,
                                  KWOutputStream* warnings) {
  // A key that no row knows is reported to warnings, and false tells the caller the key was not
  // taken.
  if (readRow(*this, rows(), key, value, warnings)) return true;
  reportUnknownOption(warnings, key);
  return false;
}

void DirectoryOptions::LoadPreferences() { loadRowPreferences(*this, rows()); }

// Example: with BaseDirectory "proj" and current directory "/home/u", "src" gives
// "/home/u/proj/src", while "." or "" gives "/home/u/proj"; "/x" and "$X/a" come back unchanged.
std::string DirectoryOptions::absoluteDirectory(const std::string& directory) const {
  if (!directory.empty() && (directory.front() == '/' || directory.front() == '$'))
    return directory;
  std::string base = BaseDirectory;
  if (base.empty())
    base = currentDirectory();
  else if (base.front() != '/')
    base = currentDirectory() + "/" + base;
  if (directory.empty() || directory == ".") return base;
  // The slash is added only when the base lacks one, so a base of "/" gives "/src", not "//src".
  if (base.empty() || base.back() != '/') base.push_back('/');
  return base + directory;
}

}  // namespace krv
