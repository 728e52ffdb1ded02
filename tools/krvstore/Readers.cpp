/*
 * Implements the read-only krvstore subcommands. Each one opens a single diagram storage file
 * through an SDLObject and passes it to one diagram reader. It prints every item the reader
 * returns as one line of tab-separated, escaped fields, or reports the failure on standard error
 * with exit status 1. runReaderCommand dispatches on args[0] and returns -1 when the command or
 * argument count is not one it serves, so the caller can go on to its own commands. scan differs:
 * it takes directories instead of a file and prints one line per diagram file found.
 */
#include "Readers.h"

#include <cstdio>

#include "app/Preferences.h"
#include "diagram/ChangeBars.h"
#include "diagram/DiagramFileScanner.h"
#include "diagram/DiagramHeading.h"
#include "diagram/LinkEndpointListReader.h"
#include "diagram/PageOrderReader.h"
#include "diagram/ReferenceSymbols.h"
#include "diagram/SDLObject.h"
#include "links/EndpointLineForm.h"

namespace krv {
namespace {

// Prints "krvstore: FILE: TEXT" on standard error and returns exit status 1, so a subcommand can
// return its result directly.
int failure(const std::string& file, const std::string& text) {
  std::fprintf(stderr, "krvstore: %s: %s\n", file.c_str(), text.c_str());
  return 1;
}

// A field of a line: backslash, line feed, carriage return and tab written as escapes.
std::string field(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      // A backslash is doubled first so escapes stay unambiguous: a real tab becomes backslash-t,
      // while a literal backslash followed by t becomes two backslashes and a t.
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void printLine(const std::vector<std::string>& fields) {
  std::string line;
  // Fields are joined with real tabs, and field escapes any tab inside a field, so splitting a
  // line on tabs gives back the fields; {"a b","c"} prints "a b", a tab, "c" and a newline.
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + field(fields[i]);
  line += '\n';
  // Written with fwrite over the full length, so a NUL byte inside a field does not cut the line
  // short as a %s format would.
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// Boolean columns are printed as "1" or "0".
std::string flag(bool on) { return on ? "1" : "0"; }

// Keeps the opened storage object together with the name, type and version that openForReading
// reports; some readers need the type.
struct OpenFile {
  SDLObject object;
  std::string name;
  int type = 0;
  int version = 0;
};

bool openFile(const std::string& path, OpenFile* f, std::string* err) {
  return f->object.openForReading(path, &f->name, &f->type, &f->version, err);
}

int pages(const std::string& path) {
  OpenFile f;
  std::string err;
  std::vector<PageOrderEntry> list;
  // Short-circuit: the reader runs only if the open succeeded, and either failure leaves its text
  // in err.
  if (!openFile(path, &f, &err) || !readPageOrder(f.object, f.type, &list, &err))
    return failure(path, err);
  for (const PageOrderEntry& p : list)
    printLine(
        {p.name, std::to_string(p.kind), flag(p.flag50), flag(p.flag51), std::to_string(p.number)});
  return 0;
}

int heading(const std::string& path) {
  OpenFile f;
  std::string err, text;
  bool has = false;
  if (!openFile(path, &f, &err) || !readHeading(f.object, &text, &has, &err))
    return failure(path, err);
  // A file without a heading prints nothing and still exits with 0.
  if (has) printLine({text});
  return 0;
}

// True only when the KRV*CaseSensitive preference could be read and is on; a missing or unreadable
// preference counts as off.
bool caseSensitiveNames() {
  Preferences::load();
  bool on = false;
  std::string err;
  return getPreferenceBool("KRV*CaseSensitive", &on, &err) && on;
}

int refs(const std::string& path, bool caseSensitive) {
  OpenFile f;
  std::string err;
  if (!openFile(path, &f, &err)) return failure(path, err);
  std::vector<ReferenceSymbolEntry> list;
  ReaderMessages messages;
  // This reader reports through messages instead of an error string, so the entries and messages
  // are printed even when it fails; the failure shows only in the status 1 returned afterwards.
  bool ok = readReferenceSymbols(f.object, path, f.type, caseSensitive, &list, &messages);
  for (const ReferenceSymbolEntry& r : list)
    printLine({std::to_string(r.entityClass), r.name, std::to_string(r.symbolId), flag(r.hasType),
               flag(r.referenceOnly), flag(r.interactionPage), r.typeText, r.instancesText,
               std::to_string(r.virtuality)});
  // Message lines are marked by the literal first field "message", which sets them apart from the
  // numeric entity class that starts entry lines.
  for (const ReaderMessage& m : messages) printLine({"message", std::to_string(m.number), m.text});
  return ok ? 0 : 1;
}

int endpoints(const std::string& path) {
  OpenFile f;
  std::string err;
  std::vector<LinkEndpoint> list;
  if (!openFile(path, &f, &err) || !readDiagramEndpoints(f.object, path, &list, &err))
    return failure(path, err);
  // The line form as link files and broker messages carry it; a text may span lines.
  for (const LinkEndpoint& e : list) std::printf("%s\n", formatEndpoint(e).c_str());
  return 0;
}

int changeBars(const std::string& path) {
  OpenFile f;
  std::string err;
  std::vector<ChangeBar> bars;
  if (!openFile(path, &f, &err) || !readChangeBars(f.object, &bars, &err))
    return failure(path, err);
  for (const ChangeBar& b : bars) printLine({b.page, std::to_string(b.symbol)});
  return 0;
}

int scan(const std::vector<std::string>& dirs) {
  std::vector<DiagramFileInfo> files;
  std::vector<std::string> searchList(dirs.begin() + 1, dirs.end());
  // The first directory is the one scanned, and the rest form the search list; a nonzero status is
  // a failure.
  if (StorageStatus rc = scanDiagramFiles(dirs[0], searchList, nullptr, &files)) {
    // Names the path the storage layer reported last, falling back to the scanned directory when
    // that path is empty.
    std::string dir = lastStorageError().path.empty() ? dirs[0] : lastStorageError().path;
    return failure(dir, storageErrorText(rc));
  }
  for (const DiagramFileInfo& i : files)
    printLine({i.path, i.name, std::to_string(i.type), std::to_string(i.version),
               i.encoding == StorageEncoding::kAscii ? "ascii" : "binary", i.heading.value_or("")});
  return 0;
}

}  // namespace

int runReaderCommand(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  // scan needs at least one directory and takes every remaining argument.
  if (command == "scan" && args.size() >= 2) return scan({args.begin() + 1, args.end()});
  // Tested before the two-argument rule below so that "refs FILE --case-sensitive" is accepted;
  // plain "refs FILE" takes the setting from the preferences instead.
  if (command == "refs" && args.size() == 3 && args[2] == "--case-sensitive")
    return refs(args[1], true);
  // Any other argument count returns -1; for example "pages" with no file falls through to the
  // caller.
  if (args.size() != 2) return -1;
  if (command == "pages") return pages(args[1]);
  if (command == "heading") return heading(args[1]);
  if (command == "refs") return refs(args[1], caseSensitiveNames());
  if (command == "endpoints") return endpoints(args[1]);
  if (command == "changebars") return changeBars(args[1]);
  return -1;
}

}  // namespace krv
