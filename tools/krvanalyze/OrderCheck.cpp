/*
 * Checks the text of an analyzer order file and then, on request, produces the target directory's
 * outputs. checkOrder runs a Checker over the text in two passes. The first pass reads the lines
 * in order, looks for the header line, rejects unknown commands and records settings and
 * Trellisor-Object entries in the caller's OrderResult. The second pass checks every recorded
 * object's document, because only then are the source directory and the full object list known.
 * Each problem is appended to OrderResult::reports as a reference line plus "ERROR n" or "WARNING
 * n", and it raises the matching counter. generateOutputs reads that same result, so it must run
 * after checkOrder.
 */
#include "OrderCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "app/AtomicFile.h"
#include "comm/BodyCodec.h"
#include "diagram/DiagramHeading.h"
#include "diagram/ReferenceSymbols.h"
#include "diagram/SDLObject.h"
#include "model/DocumentTypes.h"
#include "model/SystemPaths.h"

extern char** environ;

namespace krv {
namespace {

// Every command an order file may hold: the script's own lines and the option commands.
constexpr std::array<std::string_view, 84> kCommands = {"ASN1-Coder-Prefix",
                                                        "ASN1-Keyword-File",
                                                        "Analyze",
                                                        "CPP2SDL-Options",
                                                        "Coder-Buffer-In-SDL",
                                                        "Complexity-File",
                                                        "Env-Header-Channel-Name",
                                                        "Env-Header-Literal-Name",
                                                        "Env-Header-Operators",
                                                        "Env-Header-Signal-Name",
                                                        "Env-Header-Synonym-Name",
                                                        "Env-Header-Type-Name",
                                                        "Exit",
                                                        "Filter",
                                                        "GR-PR-File",
                                                        "Generate-Quellar",
                                                        "Generate-Taldris-C",
                                                        "Generate-Vorn-C",
                                                        "Generate-Wisp-C",
                                                        "Generate-X",
                                                        "Generate-Zarnet-C",
                                                        "H2SDL-Options",
                                                        "Include-File",
                                                        "Instance-File",
                                                        "Macro-PR-File",
                                                        "Make-File",
                                                        "Make-Template-File",
                                                        "New",
                                                        "Pretty-PR-File",
                                                        "SDL-Keyword-File",
                                                        "Set-ASN-Coder",
                                                        "Set-C-Compiler-Driver",
                                                        "Set-C-Plus-Plus",
                                                        "Set-Case-Sensitive",
                                                        "Set-Compile-Link",
                                                        "Set-Complexity",
                                                        "Set-Echo",
                                                        "Set-Env-Function",
                                                        "Set-Env-Header",
                                                        "Set-Error-Limit",
                                                        "Set-Expand-Include",
                                                        "Set-Expression-Limit",
                                                        "Set-External-Type-Free-Function",
                                                        "Set-File-Prefix",
                                                        "Set-Full",
                                                        "Set-Ignore-Hidden",
                                                        "Set-Implicit-Type-Conversion",
                                                        "Set-Input",
                                                        "Set-Instance",
                                                        "Set-Kernel",
                                                        "Set-Krv-Ref",
                                                        "Set-Lower-Case",
                                                        "Set-Macro",
                                                        "Set-Make",
                                                        "Set-Modularity",
                                                        "Set-Optional-Make",
                                                        "Set-Predefined-XRef",
                                                        "Set-Prefix",
                                                        "Set-References",
                                                        "Set-SDL-Coder",
                                                        "Set-Semantic",
                                                        "Set-Signal-Number",
                                                        "Set-Source",
                                                        "Set-Synonym",
                                                        "Set-Syntax",
                                                        "Set-Upcase-Keyword-Pretty",
                                                        "Set-Warn-Else-Answer",
                                                        "Set-Warn-Match-Answer",
                                                        "Set-Warn-Optional-Parameter",
                                                        "Set-Warn-Output",
                                                        "Set-Warn-Parameter-Count",
                                                        "Set-Warn-Parameter-Mismatch",
                                                        "Set-Warn-Usage",
                                                        "Set-XRef",
                                                        "Source-Directory",
                                                        "Synonym-File",
                                                        "Target-Directory",
                                                        "Trellisor-Object",
                                                        "XRef-File",
                                                        "Set-Pretty-GR",
                                                        "Set-Pretty-PR",
                                                        "Set-Optional-Fields",
                                                        "Set-Unparse",
                                                        "CPP2SDL-Import-File"};

// Any non-blank line that starts with this prefix counts as the header, wherever it stands in the
// file, and it is skipped rather than parsed as a command.
constexpr std::string_view kHeader = "KRV-SYSTEM-";

// Used for every case-insensitive name comparison below. The unsigned char parameter keeps
// std::tolower defined for bytes above 127.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Holds only a reference to the caller's OrderResult, so the result must outlive the checker.
// checkOrder builds a temporary Checker for a single run.
class Checker {
 public:
  explicit Checker(OrderResult* r) : r_(*r) {}

  void run(std::string_view text);

 private:
  void command(std::string_view line, int lineNo);
  void object(BodyReader& in, int lineNo);
  void document(const OrderObject& o);
  // The C++ import options with the import specifications: it starts with the options block.
  void importFile(const std::string& file, const std::string& where);
  // An MSC, state chart or object model: readable, and its header names the line's kind and name.
  void chart(const OrderObject& o, const std::string& file, const std::string& ref);
  // A text document: a readable plain file of text.
  void text(const std::string& file, const std::string& ref);
  std::string resolved(const std::string& path) const;
  // Example: report("#KRVORDER(3)", true, 311, "Unknown command Foo") appends "#KRVORDER(3)\nERROR
  // 311 Unknown command Foo\n" and increments errors.
  void report(std::string_view ref, bool error, int number, const std::string& text) {
    r_.reports.append(ref).append("\n");
    r_.reports.append(error ? "ERROR " : "WARNING ").append(std::to_string(number));
    r_.reports.append(" ").append(text).append("\n");
    ++(error ? r_.errors : r_.warnings);
  }
  // Example: file "/src/p.sdl" and object "P" give "#KRVREF(SDL,/src/p.sdl,P)". An empty file
  // gives "#KRVREF(SDL,,P)".
  static std::string reference(const std::string& file, const std::string& object) {
    return "#KRVREF(SDL," + file + "," + object + ")";
  }

  OrderResult& r_;
};

void Checker::run(std::string_view text) {
  int lineNo = 0;
  bool header = false;
  // lineNo counts blank and header lines as well, so reported numbers match the file. When no
  // newline remains, npos takes the rest as the last line and empties text.
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++lineNo;
    // Lines ending in CRLF lose the carriage return, so commands and values compare the same as
    // with plain newlines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (line.starts_with(kHeader)) {
      header = true;
      continue;
    }
    command(line, lineNo);
  }
  // A missing header is reported at the last line number: a 12-line file gives "#KRVORDER(12)".
  // Documents are checked only after every line is read, so Source-Directory may come after the
  // objects, and a reference may name an object listed later.
  if (!header)
    report("#KRVORDER(" + std::to_string(lineNo) + ")", true, 310,
           "The order file has no " + std::string(kHeader) + " header line");
  for (const OrderObject& o : r_.objects) document(o);
}

void Checker::command(std::string_view line, int lineNo) {
  BodyReader in(line);
  std::string word;
  // A line whose first token cannot be read is skipped without any report.
  if (in.next(&word) != BodyReader::Token::kOk) return;
  std::string where = "#KRVORDER(" + std::to_string(lineNo) + ")";
  if (!knownAnalyzerCommand(word)) {
    report(where, true, 311, "Unknown command " + word);
    return;
  }
  std::string value;
  // Trellisor-Object parses the rest of the line itself. Every other command takes at most one
  // value, and a missing value leaves it empty.
  if (word == "Trellisor-Object") return object(in, lineNo);
  (void)in.next(&value);
  if (word == "Source-Directory") r_.sourceDirectory = value;
  if (word == "Target-Directory") r_.targetDirectory = value;
  // Only the exact value "On" enables compiling. Any other value, including an empty one, turns it
  // off.
  if (word == "Set-Compile-Link") r_.compileAndLink = value == "On";
  if (word == "Exit") r_.exitAfter = true;
  if (word == "CPP2SDL-Import-File") importFile(value, where);
  // A later Analyze or Generate- command replaces an earlier one. generateOutputs acts only on the
  // last.
  if (word == "Analyze" || word.starts_with("Generate-")) r_.lastCommand = word;
}

void Checker::importFile(const std::string& file, const std::string& where) {
  std::string text, err;
  // The size cap is 16 << 20 = 16777216 bytes.
  if (!readWholeFile(file, &text, &err, 16 << 20)) {
    report(where, true, 313, "Cannot read the C++ import options " + file + ": " + err);
    return;
  }
  // The file must begin with exactly this line and contain a line holding only "}" somewhere after
  // it. Both failures use the same number, 313.
  if (!text.starts_with("CPP2SDLOPTIONS {\n") || text.find("\n}\n") == std::string::npos)
    report(where, true, 313, "The C++ import options " + file + " do not begin with their block");
}

void Checker::object(BodyReader& in, int lineNo) {
  OrderObject o;
  long long level = 0, type = 0;
  std::string path;
  // Fields come in order: level, type, name, file. If any is missing, the object is not recorded
  // at all.
  if (!in.readInt(&level) || !in.readInt(&type) || in.next(&o.name) != BodyReader::Token::kOk ||
      in.next(&path) != BodyReader::Token::kOk) {
    report("#KRVORDER(" + std::to_string(lineNo) + ")", true, 312,
           "Trellisor-Object line without level, type, name and file");
    return;
  }
  o.level = static_cast<int>(level);
  o.type = static_cast<int>(type);
  o.module = o.type == kTypeModule;
  // Modules and the "%unconnected%" marker keep an empty path. document() treats an empty path as
  // having no file.
  if (!o.module && path != "%unconnected%") o.path = path;
  r_.objects.push_back(std::move(o));
}

// Example: "d/x.sdl" with source directory "/src" becomes "/src/d/x.sdl". An absolute path is
// returned unchanged after expansion, and so is any path when no source directory is set.
std::string Checker::resolved(const std::string& path) const {
  std::string p = expandDollarPath(path);
  if (p.starts_with('/') || r_.sourceDirectory.empty()) return p;
  return r_.sourceDirectory + "/" + p;
}

// The tag of a document's reference line: the kind of editor that shows it.
std::string_view referenceTag(NodeKind kind) {
  // Any kind not listed here, kOText among them, gets "TEXT".
  switch (kind) {
    case NodeKind::kDiagram:
      return "SDL";
    case NodeKind::kMSC:
    case NodeKind::kHMSC:
      return "MSC";
    case NodeKind::kObject:
    case NodeKind::kState:
    case NodeKind::kDeploy:
      return "OM";
    default:
      return "TEXT";
  }
}

// Documents kept in the storage format besides SDL diagrams: charts and object models.
bool storedChart(NodeKind kind) {
  return kind == NodeKind::kMSC || kind == NodeKind::kHMSC || kind == NodeKind::kObject ||
         kind == NodeKind::kState || kind == NodeKind::kDeploy;
}

// The same 16 MiB cap as for the C++ import options.
constexpr off_t kMaxTextDocument = 16 << 20;

void Checker::chart(const OrderObject& o, const std::string& file, const std::string& ref) {
  SDLObject object;
  std::string name, err;
  int type = 0, version = 0;
  if (!object.openForReading(file, &name, &type, &version, &err)) {
    report(ref, true, 301, "Cannot read " + file + ": " + err);
    return;
  }
  // The file's own header names the chart; it must be the one the system has there.
  if (type != o.type || lower(name) != lower(o.name))
    report(ref, true, 302,
           "Heading \"" + std::string(typeDisplayName(type)) + " " + name + "\" does not name " +
               std::string(typeDisplayName(o.type)) + " " + o.name);
}

void Checker::text(const std::string& file, const std::string& ref) {
  // O_CLOEXEC keeps this descriptor out of processes started later, such as make.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    report(ref, true, 301, "Cannot read " + file + ": " + std::strerror(errno));
    return;
  }
  struct stat st;
  std::string why;
  // Directories and other non-regular files are rejected before any read. A failing fstat gives
  // the same reason.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a plain file";
  } else if (st.st_size > kMaxTextDocument) {
    why = "larger than a text document can be";
  } else {
    char buf[65536];
    ssize_t n;
    // Reading stops at the end of the file or at the first 64 KiB chunk that holds a NUL byte.
    while (why.empty() && (n = ::read(fd, buf, sizeof buf)) > 0)
      if (std::memchr(buf, '\0', static_cast<size_t>(n))) why = "it holds bytes that are no text";
  }
  ::close(fd);
  if (!why.empty()) report(ref, true, 304, "Cannot read " + file + " as text: " + why);
}

void Checker::document(const OrderObject& o) {
  // Types of 100 and above, modules and kinds other than SDL, stored charts and text are not
  // checked.
  if (o.module || o.type >= 100) return;
  const NodeKind nodeKind = kindForType(o.type);
  const bool sdl = nodeKind == NodeKind::kDiagram;
  if (!sdl && !storedChart(nodeKind) && nodeKind != NodeKind::kOText) return;
  if (!sdl) {
    // An unconnected chart or text is skipped silently, whereas an SDL diagram without a file gets
    // warning 5 below.
    if (o.path.empty()) return;  // not connected: the Analyzer does not need it
    std::string file = resolved(o.path);
    std::string ref =
        "#KRVREF(" + std::string(referenceTag(nodeKind)) + "," + file + "," + o.name + ")";
    if (nodeKind == NodeKind::kOText)
      text(file, ref);
    else
      chart(o, file, ref);
    return;
  }
  if (o.path.empty()) {
    report(reference("", o.name), false, 5, "Diagram " + o.name + " has no file");
    return;
  }
  std::string file = resolved(o.path);
  std::string ref = reference(file, o.name);
  SDLObject object;
  std::string name, err;
  int type = 0, version = 0;
  if (!object.openForReading(file, &name, &type, &version, &err)) {
    report(ref, true, 301, "Cannot read " + file + ": " + err);
    return;
  }
  std::string heading;
  bool has = false;
  // The heading is checked only when it can be read and exists. It must contain
  // headingKindWord(o.type) directly followed by the name, as a case-insensitive substring.
  if (readHeading(object, &heading, &has, &err) && has) {
    std::string expected = std::string(headingKindWord(o.type)) + o.name;
    if (lower(heading).find(lower(expected)) == std::string::npos)
      report(ref, true, 302, "Heading \"" + heading + "\" does not name " + expected);
  }
  std::vector<ReferenceSymbolEntry> refs;
  ReaderMessages messages;
  bool readOk = readReferenceSymbols(object, file, o.type, false, &refs, &messages);
  // When reading succeeded, only syntax messages become errors. When it failed, every message
  // does. Only the first line of each message text is kept.
  for (const ReaderMessage& m : messages)
    if (m.number == kMsgReferenceSyntax || !readOk)
      report(ref, true, 303, m.text.substr(0, m.text.find('\n')));
  // Each reference must match an object of the same entity class whose name is equal ignoring
  // case. The report points at the symbol, for example "#KRVREF(SDL,/src/p.sdl,P,17)".
  for (const ReferenceSymbolEntry& e : refs) {
    bool found = std::any_of(r_.objects.begin(), r_.objects.end(), [&](const OrderObject& d) {
      return d.type == e.entityClass && lower(d.name) == lower(e.name);
    });
    if (found) continue;
    std::string kind(headingKindWord(e.entityClass));
    report(reference(file, o.name + "," + std::to_string(e.symbolId)), true, 300,
           "Referenced " + kind + e.name + " not found");
  }
}

// On failure the error is recorded here, so callers only need the returned bool.
bool writeText(const std::string& path, const std::string& text, OrderResult* r) {
  std::string err;
  if (writeFileAtomically(path, text, &err)) return true;
  r->reports += "#KRVREF(SDL," + path + ")\nERROR 320 Cannot write " + path + ": " + err + "\n";
  ++r->errors;
  return false;
}

// Runs make in dir; its output goes to out.
bool runMake(const std::string& dir, std::string* out) {
  // In the child, stdout and stderr both go into the pipe, and both original pipe ends are closed.
  // If exec fails, the child exits with 127, which the parent counts as a failed make.
  int fds[2];
  if (::pipe(fds) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    const char* argv[] = {"make", "-C", dir.c_str(), nullptr};
    ::execvp("make", const_cast<char**>(argv));
    ::_exit(127);
  }
  ::close(fds[1]);
  char buf[4096];
  ssize_t n;
  // Reading resumes after EINTR. It continues past the 1 MiB cap (1 << 20 = 1048576 bytes) without
  // storing, so make never blocks on a full pipe. The last stored chunk can exceed the cap by up
  // to 4096 bytes.
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0 && out->size() < (1u << 20)) out->append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Success means a normal exit with status 0. A signal or any non-zero status fails.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The match is exact and case-sensitive.
bool knownAnalyzerCommand(std::string_view command) {
  return std::find(kCommands.begin(), kCommands.end(), command) != kCommands.end();
}

void checkOrder(std::string_view text, OrderResult* result) { Checker(result).run(text); }

void generateOutputs(OrderResult* r) {
  // Nothing is generated unless the last Analyze/Generate command was a Generate- one and the
  // check found no errors. Warnings do not block it.
  if (!r->lastCommand.starts_with("Generate-") || r->errors > 0) return;
  const std::string& dir = r->targetDirectory;
  if (dir.empty()) return;
  ::mkdir(dir.c_str(), 0777);
  std::string listing;
  for (const OrderObject& o : r->objects)
    listing += std::to_string(o.level) + " " + std::to_string(o.type) + " " + o.name + " " +
               (o.path.empty() ? "-" : o.path) + "\n";
  std::string program = "krvsystem";
  // The || chain stops at the first failed write, which writeText has already reported.
  if (!writeText(dir + "/analysed.lst", listing, r) ||
      !writeText(dir + "/" + program + ".c", "int main(void) { return 0; }\n", r) ||
      !writeText(dir + "/Makefile",
                 program + ": " + program + ".c\n\t$(CC) -o " + program + " " + program + ".c\n",
                 r))
    return;
  // make runs only after "Set-Compile-Link On".
  if (!r->compileAndLink) return;
  std::string out;
  bool ok = runMake(dir, &out);
  // make's captured output goes into the reports whether it succeeded or not.
  r->reports += out;
  if (!ok) {
    r->reports += "#KRVREF(SDL," + dir + "/Makefile)\nERROR 321 make failed in " + dir + "\n";
    ++r->errors;
  }
}

}  // namespace krv
