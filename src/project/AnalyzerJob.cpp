/*
 * Runs the Analyzer's jobs for the current system. Each job command refuses while a job is
 * recorded and falls back to the default diagram when given none. It asks to save unsaved work,
 * adjusts the system's analyze and make options, and calls RunAnalyzer. RunAnalyzer writes a
 * temporary order file (and, without graphics, a C++ import options file) and sends it through the
 * AnalyzerLink. Only a sent job is recorded by start, and it blocks further commands until
 * AnalyzerDone. A reply or the Analyzer's loss ends in AnalyzerDone, which logs the outcome,
 * deletes the temporary files and clears the job.
 */
#include "project/AnalyzerJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/AtomicFile.h"
#include "app/Preferences.h"
#include "app/StringCatalog.h"
#include "comm/BodyCodec.h"
#include "model/SystemPaths.h"
#include "project/AnalyzerScript.h"
#include "project/ImportOptionsFile.h"
#include "project/PredefinedPackages.h"
#include "project/QuestionDriver.h"

namespace krv {
namespace {

// Title of the error boxes raised by preAnalysisCheck and of the predefined package step it calls.
constexpr std::string_view kCheckTitle = "Analyze/Make";

// True for type 6 and for types 12 through 15; the node types are used only as numbers here.
bool isTypeDiagram(int type) { return type == 6 || (type >= 12 && type <= 15); }

// Starts at node itself, so a node of such a type counts as inside one.
bool insideTypeDiagram(const KRVNode& node) {
  for (const KRVNode* n = &node; n; n = n->parentNode())
    if (isTypeDiagram(n->type())) return true;
  return false;
}

// Starts at the parent, so node's own type is never matched.
bool hasAncestorOfType(const KRVNode& node, int a, int b) {
  for (const KRVNode* n = node.parentNode(); n; n = n->parentNode())
    if (n->type() == a || n->type() == b) return true;
  return false;
}

// Depth-first over node and all its children; a matching node of kind kPage does not count, but
// its children are still searched.
bool subtreeHasType(const KRVNode& node, int type) {
  if (node.type() == type && node.kind() != NodeKind::kPage) return true;
  for (size_t i = 0; i < node.childCount(); ++i)
    if (subtreeHasType(*node.child(i), type)) return true;
  return false;
}

// write may take only part of the text, so the loop resends the rest; EINTR retries, and a return
// of 0 counts as failure so the loop cannot spin forever.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Exactly 1 uses the singular text as given; any other count is passed to formatMessage to fill
// %1.
std::string plural(long n, std::string_view one, int id, std::string_view many) {
  if (n == 1) return std::string(one);
  return formatMessage(id, many, {std::to_string(n)});
}

}  // namespace

// Zero counts use fixed wording, so warnings 1 and errors 0 give "Analyzer done: No errors and 1
// warning".
std::string AnalyzerJob::summaryText(long warnings, long errors) {
  std::string s = "Analyzer done: ";
  s += errors == 0 ? std::string("No errors ") : plural(errors, "1 error ", 0, "%1 errors ");
  s += warnings == 0 ? std::string("and no warnings")
                     : plural(warnings, "and 1 warning", 0, "and %1 warnings");
  return s;
}

// The first diagram met in the walk is the fallback; the first of type 1 wins over it.
KRVNode* AnalyzerJob::defaultDiagram(const KRVSystem& system) {
  KRVNode* system1 = nullptr;
  KRVNode* anySdl = nullptr;
  system.walk([&](KRVNode& n) {
    if (n.kind() != NodeKind::kDiagram) return true;
    if (!anySdl) anySdl = &n;
    if (n.type() == 1 && !system1) system1 = &n;
    // Returns false once a type 1 diagram is held; until then the walk goes on.
    return !system1;
  });
  return system1 ? system1 : anySdl;
}

// Walks each root in turn and stops at the first root whose walk found any diagram, so a true
// result agrees with defaultDiagram returning non-null.
bool AnalyzerJob::hasDefaultDiagram(const KRVSystem& system) {
  bool found = false;
  for (const auto& root : system.roots()) {
    // Once found, the siblings still waiting in the walk are passed over without their
    // subtrees.
    root->walkInline([&found](KWTreeNode& n) {
      if (!found) found = static_cast<KRVNode&>(n).kind() == NodeKind::kDiagram;
      return !found;
    });
    if (found) return true;
  }
  return false;
}

// Climbs from node itself toward the root and returns the first node that qualifies; with none,
// node itself. For example, a type 5 node under a type 2 node under a type 1 node gives the type 2
// node, met first.
KRVNode* AnalyzerJob::semanticRoot(KRVNode& node) {
  for (KRVNode* n = &node; n; n = n->parentNode()) {
    if (n->type() == 1 || n->type() == 11) return n;
    // A type 2 node qualifies only outside any of the types isTypeDiagram accepts, and only below
    // a type 1 or 11 node.
    if (n->type() == 2 && !insideTypeDiagram(*n) && hasAncestorOfType(*n, 1, 11)) return n;
  }
  return &node;
}

// Rejects the run, with an error shown, when node's type does not suit the switches; on success it
// also sets the C++ switch in the make options, which stays set after the job.
bool AnalyzerJob::preAnalysisCheck(const KRVNode& node) {
  const AnalyzeOptions& a = current_.options().analyze;
  MakeOptions& m = current_.options().make;
  int t = node.type();
  // The semantic-only check applies when no code is generated; with code generation the wider type
  // list below decides instead.
  if (a.SemanticControl && !m.GenerateCode) {
    if (t != 1 && t != 2 && t != 11) {
      ui_.showError(kCheckTitle, formatMessage(2498,
                                               "Can only do semantic analyze for\nsystem, "
                                               "block and package diagrams"));
      return false;
    }
    if (insideTypeDiagram(node)) {
      ui_.showError(kCheckTitle, formatMessage(2501,
                                               "Can not do semantic analyze for a\nblock "
                                               "diagram within a type diagram"));
      return false;
    }
  }
  if (m.GenerateCode && t != 1 && t != 2 && t != 5 && t != 11) {
    ui_.showError(kCheckTitle, formatMessage(2502,
                                             "Can only generate code for system,\nblock, "
                                             "process and package diagrams"));
    return false;
  }
  // The predefined packages a diagram uses come with the tool set.
  if (!addPredefinedPackages(current_, node, ui_, log_, kCheckTitle)) return false;
  // Set only after every check passed: true when any non-page node of type 53 lies in node's
  // subtree.
  m.CPlusPlus = subtreeHasType(node, 53);
  return true;
}

// The name gets a unique suffix from mkstemp, which rewrites the X characters of name in place;
// orderFile_ changes only when the whole script was written and closed.
bool AnalyzerJob::writeOrderFile(KRVNode* node, const std::string& includeFile) {
  std::string dir = tmpDir_;
  if (dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    dir = t && *t ? t : "/tmp";
  }
  std::string name = dir + "/krvorderXXXXXX";
  int fd = ::mkstemp(name.data());  // mode 0600: the order file names the user's files
  if (fd < 0) {
    ui_.showError("Analyze/Make", formatMessage(2460, "Create Temp File"));
    return false;
  }
  AnalyzerScriptInput in{&current_.system(), &current_.options(), node,        includeFile,
                         inputFile_,         jobCommand_,         importFile_, graphics_};
  std::string script;
  WriteAnalyzerScript(in, script);
  bool ok = writeAll(fd, script);
  // A failed close also fails the save, since buffered data may not have reached the file.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(name.c_str());
    ui_.showError("Analyze/Make", formatMessage(2461, "Save Temp File"));
    return false;
  }
  orderFile_ = name;
  return true;
}

// Same rule as writeOrderFile uses: the configured directory, else a non-empty TMPDIR, else /tmp.
static std::string temporaryDirectory(const std::string& configured) {
  if (!configured.empty()) return configured;
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

// Failures of the text are logged here; a failure to make or write the file is silent, and
// RunAnalyzer shows the error for both.
bool AnalyzerJob::writeImportOptionsFile() {
  std::string text, err;
  if (!importOptionsText(current_.system(), current_.options().cpp2sdl, &text, &err)) {
    log_.print("C++ import file " + err + "\n");
    return false;
  }
  std::string name = temporaryDirectory(tmpDir_) + "/krvimportXXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = writeAll(fd, text);
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(name.c_str());
    return false;
  }
  importFile_ = name;
  return true;
}

// Deletes and forgets the file; with none recorded it only clears.
void AnalyzerJob::removeImportOptionsFile() {
  if (!importFile_.empty()) ::unlink(importFile_.c_str());
  importFile_.clear();
}

// Order matters: options snapshot, output names, node checks, Analyzer start, import file, order
// file, then the send.
bool AnalyzerJob::RunAnalyzer(KRVNode* node, const std::string& includeFile, bool send,
                              bool* sent) {
  *sent = false;
  SystemOptions& o = current_.options();
  // The snapshot holds the options as the calling job command left them, before the PR file names
  // below are set.
  lastAnalyze_ = o.analyze;
  std::string base = node ? node->name() : std::string();
  // Without a node the base comes from the system file name: "/w/demo.sdt" gives "demo". With no
  // '/' rfind gives npos and the +1 makes 0, and with no '.' the whole name stays; an empty result
  // becomes "prconv".
  if (base.empty() && !node) {
    const std::string& file = current_.systemFileName();
    base = file.substr(file.rfind('/') + 1);
    base = base.substr(0, base.rfind('.'));
    if (base.empty()) base = "prconv";
  }
  std::string target = o.directories.absoluteTarget() + "/" + base;
  // Set before the checks, so they remain changed even when the run is rejected below.
  o.analyze.GRPRFile = target + ".pr";
  o.analyze.MacroPRFile = target + ".prm";
  if (node && !preAnalysisCheck(*node)) return false;
  ui_.showStatus(formatMessage(2459, "Starting the Analyzer..."));
  std::string err;
  // The Analyzer is started only for a run that sends; a write-only run needs no process.
  if (send && !link_.ensureRunning(&err)) {
    ui_.showError("Analyze/Make", err);
    return false;
  }
  // Without windows no import dialog gives the Analyzer the C++ import options: a file does.
  removeImportOptionsFile();
  // A previous job's import file was removed just above, so at most one exists at a time.
  if (!graphics_ && current_.options().cpp2sdlActive && !writeImportOptionsFile()) {
    ui_.showError("Analyze/Make", formatMessage(2460, "Create Temp File"));
    return false;
  }
  if (!writeOrderFile(node, includeFile)) {
    removeImportOptionsFile();
    return false;
  }
  ui_.showStatus(formatMessage(2472, "Analyzer working..."));
  // A write-only run returns true with *sent false and leaves orderFile_ naming the written file.
  if (!send) return true;
  if (!link_.sendOrder(orderFile_, &err)) {
    // Kept for whoever looks into why: its name goes to the log.
    log_.print("Analyzer order file kept: " + orderFile_ + "\n");
    if (!importFile_.empty()) log_.print("C++ import options file kept: " + importFile_ + "\n");
    // The names are cleared so that neither AnalyzerDone nor removeImportOptionsFile later deletes
    // the kept files.
    importFile_.clear();
    ui_.showError("Analyze/Make", formatMessage(2474, "Analyzer could not be activated"));
    ui_.showError("Analyze/Make", formatMessage(2462, "Internal Error"));
    orderFile_.clear();
    return false;
  }
  *sent = true;
  // Only a sent order marks the job busy, which is what analyzerGone checks.
  busy_ = true;
  return true;
}

// The outputs sit in the target directory under node's name: target "/w/out" and node "Demo" give
// "/w/out/Demo.xrf", ".csv" and ".ins".
void AnalyzerJob::setRunFileNames(const KRVNode& node) {
  AnalyzeOptions& a = current_.options().analyze;
  std::string base = current_.options().directories.absoluteTarget() + "/" + node.name();
  a.XRefFile = base + ".xrf";
  a.ComplexityFile = base + ".csv";
  a.InstanceFileName = base + ".ins";
}

// Called only after RunAnalyzer reported the order sent, so a recorded job always has an Analyzer
// working on it.
void AnalyzerJob::start(JobKind kind, int messageId, std::string_view text) {
  job_ = kind;
  log_.print(formatMessage(messageId, text));
}

bool AnalyzerJob::analyze(KRVNode* node) {
  if (job_ != JobKind::kNone) return false;
  if (!node) node = defaultDiagram(current_.system());
  if (!node) {
    ui_.showError("Analyze", formatMessage(2475, "No default diagram available"));
    return false;
  }
  SystemOptions& o = current_.options();
  // With semantic control the run moves up to the semantic root, and that node becomes the
  // system's selection.
  if (o.analyze.SemanticControl) {
    node = semanticRoot(*node);
    current_.system().setSelectedNode(node);
  }
  setRunFileNames(*node);
  // AnalyzeSelected is on only while the save question and the order file are made, and is off
  // again on every path.
  o.analyze.AnalyzeSelected = true;
  if (!saveBefore(*node, "Save Before Analyze")) {
    o.analyze.AnalyzeSelected = false;
    return false;
  }
  MakeOptions& m = o.make;
  // These make switches stay off after the run.
  m.GenerateCode = false;
  m.GenerateMakefile = false;
  m.CompileAndLink = false;
  inputFile_.clear();
  o.analyze.ExpandPR = true;
  o.analyze.PrettyPR = false;
  o.analyze.PrettyGR = false;
  bool sent = false;
  bool ok = RunAnalyzer(node, {}, true, &sent);
  o.analyze.AnalyzeSelected = false;
  if (ok && sent) start(JobKind::kAnalyse, 2476, "\n+ Analysis started\n");
  return ok && sent;
}

bool AnalyzerJob::make(KRVNode* node) {
  if (job_ != JobKind::kNone) return false;
  if (!node) node = defaultDiagram(current_.system());
  if (!node) {
    ui_.showError("Make", formatMessage(2473, "No default diagram available"));
    return false;
  }
  setRunFileNames(*node);
  AnalyzeOptions& a = current_.options().analyze;
  bool syntax = a.SyntaxControl, semantic = a.SemanticControl;
  // Make always forces both controls on for its order file; the user's values return once the file
  // is written, whatever the outcome.
  a.SyntaxControl = a.SemanticControl = true;
  a.ExpandPR = true;
  inputFile_.clear();
  a.PrettyPR = a.PrettyGR = false;
  bool sent = false;
  bool ok = RunAnalyzer(node, {}, true, &sent);
  if (ok && sent) start(JobKind::kMake, 2488, "\n+ Make started\n");
  a.SyntaxControl = syntax;
  a.SemanticControl = semantic;
  return ok && sent;
}

// Only a file node with a non-empty file name qualifies; its expanded path goes into the order
// file as the include file.
bool AnalyzerJob::makeWithCommandFile(KRVNode& node) {
  if (job_ != JobKind::kNone) return false;
  const OFileNode* file = asFileNode(&node);
  if (!file || file->fileName().empty()) return false;
  if (!saveBefore(node, formatMessage(2457, "Save Before Make"))) return false;
  std::string include = expandDollarPath(file->fileName());
  bool sent = false;
  bool ok = RunAnalyzer(&node, include, true, &sent);
  if (ok && sent) start(JobKind::kMake, 2488, "\n+ Make started\n");
  return ok && sent;
}

namespace {

// The first entry is what kernelOf falls back to.
constexpr std::string_view kSimulatorKernels[] = {
    "VXEADEBCOM",        "VXEADEBCLCOM",      "VXEADEBCLENVCOM", "VXECPPDEBCOM",   "VXECPPDEBCLCOM",
    "VXECPPDEBCLENVCOM", "VXEDEBCOM",         "VXEDEBCLCOM",     "VXEDEBCLENVCOM", "VXEGPPDEBCOM",
    "VXEGPPDEBCLCOM",    "VXEGPPDEBCLENVCOM", "VXEAXEADEBCOM",   "VXEAXEADEBCLCOM"};
constexpr std::string_view kExplorerKernels[] = {"VXEAVALIDATOR", "VXEVALIDATOR"};

// Sizes are compared first; each char is cast to unsigned char because tolower is undefined for
// negative values other than EOF.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A match returns kernel in its own spelling, so the user's letter case is kept; otherwise
// preferenceText is asked with the first entry of kinds as its second argument.
template <size_t N>
std::string kernelOf(const std::string& kernel, const std::string_view (&kinds)[N],
                     std::string_view preference) {
  for (std::string_view k : kinds)
    if (sameIgnoringCase(kernel, k)) return kernel;
  return preferenceText(preference, kinds[0]);
}

}  // namespace

std::string AnalyzerJob::simulatorKernel(const std::string& kernel) {
  return kernelOf(kernel, kSimulatorKernels, "Trellisor*DefaultSimulator");
}

std::string AnalyzerJob::explorerKernel(const std::string& kernel) {
  return kernelOf(kernel, kExplorerKernels, "Trellisor*DefaultExplorer");
}

// Unlike make, the switches set here stay in the system options after the run.
bool AnalyzerJob::generate(KRVNode* node, JobKind kind, std::string kernel, int startId,
                           std::string_view started) {
  if (job_ != JobKind::kNone) return false;
  if (!node) node = defaultDiagram(current_.system());
  if (!node) {
    ui_.showError("Generate", formatMessage(2475, "No default diagram available"));
    return false;
  }
  if (!saveBefore(*node, kind == JobKind::kSimulator ? "Save Before Generate Simulator"
                                                     : "Save Before Generate Explorer"))
    return false;
  setRunFileNames(*node);
  AnalyzeOptions& a = current_.options().analyze;
  MakeOptions& m = current_.options().make;
  // The kernel was already chosen by the caller from the make options' own kernel.
  m.Kernel = std::move(kernel);
  m.StandardKernel = true;
  a.ExpandPR = a.SyntaxControl = a.SemanticControl = true;
  m.GenerateCode = m.GenerateMakefile = m.CompileAndLink = true;
  // Any other target language is replaced by kCvorn and stays so.
  if (m.TargetLanguage != MakeDefs::kCvorn && m.TargetLanguage != MakeDefs::kCtaldris)
    m.TargetLanguage = MakeDefs::kCvorn;
  inputFile_.clear();
  a.PrettyPR = a.PrettyGR = false;
  bool sent = false;
  bool ok = RunAnalyzer(node, {}, true, &sent);
  if (ok && sent) start(kind, startId, started);
  return ok && sent;
}

bool AnalyzerJob::generateSimulator(KRVNode* node) {
  return generate(node, JobKind::kSimulator, simulatorKernel(current_.options().make.Kernel), 2477,
                  "\n+ Simulator generation started\n");
}

bool AnalyzerJob::generateExplorer(KRVNode* node) {
  return generate(node, JobKind::kExplorer, explorerKernel(current_.options().make.Kernel), 0,
                  "\n+ Explorer generation started\n");
}

// Preorder over node and its whole subtree, node included; only file nodes with an open, modified
// document are gathered.
void AnalyzerJob::collectUnsaved(KRVNode& node, std::vector<OFileNode*>& out) {
  auto* file = dynamic_cast<OFileNode*>(&node);
  if (file && file->openDocument() && file->openDocument()->modified) out.push_back(file);
  for (size_t i = 0; i < node.childCount(); ++i) collectUnsaved(*node.child(i), out);
}

// Returns true without asking when neither the system file nor any document of the subtree has
// changes.
bool AnalyzerJob::saveBefore(KRVNode& node, std::string_view title) {
  std::vector<OFileNode*> documents;
  collectUnsaved(node, documents);
  if (documents.empty() && !current_.isModified()) return true;
  // The Analyzer reads the files, so what is not saved is not analysed.
  std::string text = "The Analyzer reads the saved files only.\nSave the changes of";
  if (current_.isModified()) text += "\n  the system file";
  for (const OFileNode* d : documents) text += "\n  " + d->name();
  text += "\nfirst?";
  Question q{std::string(title), text, {"Save", "No Save", "Cancel"}, QuestionId::kSaveBeforeJob};
  // "No Save" lets the job run on the files as they are on disk.
  switch (answerFor(q, ui_.ask(q))) {
    case Answer::kCancel:
      return false;
    case Answer::kNo:
      return true;
    case Answer::kYes:
      break;
  }
  // The system file is saved before the documents; a failed save stops the job there.
  if (current_.isModified() && !QuestionDriver(current_, ui_).save()) return false;
  if (documents.empty()) return true;
  // With no saver set, every unsaved document is reported by name and the job does not run.
  if (!saveDocuments_ || !saveDocuments_(documents)) {
    std::string names;
    for (const OFileNode* d : documents) names += "\n" + d->name();
    ui_.showError(title, "Could not save the edited documents:" + names);
    return false;
  }
  return true;
}

// An analysis of node that ends in "Analyze": the make switches (and the cross references the
// index needs) are changed for the order file only, so the user's settings stay as they were.
struct AnalyzerJob::Conversion {
  // Recorded by start as the job, and decides the pretty PR and GR switches and the information
  // settings.
  JobKind kind;
  // Title of the error shown when there is no diagram to run on.
  std::string_view title;
  // Title of the save question asked before the run.
  std::string_view saveTitle;
  // Log line written when the job has been sent.
  std::string_view started;
  std::string_view command;  // the job's own line in the order file
  bool prInput;              // the input is the PR file of a PR generation of node
};

// The make options and XRef are copied before the changes and put back after RunAnalyzer;
// ExpandPR, the pretty switches and StructureChanged stay as set here.
bool AnalyzerJob::convert(KRVNode* node, const Conversion& how) {
  if (job_ != JobKind::kNone) return false;
  if (!node) node = defaultDiagram(current_.system());
  if (!node) {
    ui_.showError(how.title, formatMessage(2475, "No default diagram available"));
    return false;
  }
  if (!saveBefore(*node, how.saveTitle)) return false;
  setRunFileNames(*node);
  SystemOptions& o = current_.options();
  AnalyzeOptions& a = o.analyze;
  MakeOptions& m = o.make;
  const MakeOptions keptMake = m;
  const bool keptXRef = a.XRef;
  m.GenerateCode = m.GenerateMakefile = m.CompileAndLink = false;
  a.ExpandPR = true;
  a.PrettyPR = how.kind == JobKind::kPR;
  a.PrettyGR = how.kind == JobKind::kGR;
  if (how.kind == JobKind::kInformation) {
    // The index is made from the cross references, and the information changes the structure.
    a.XRef = true;
    a.StructureChanged = true;
  }
  // For GR the input is the PR file in the target directory: target "/w/out" and node "Demo" give
  // "/w/out/Demo.pr".
  inputFile_ = how.prInput ? o.directories.absoluteTarget() + "/" + node->name() + ".pr" : "";
  jobCommand_ = std::string(how.command);
  bool sent = false;
  bool ok = RunAnalyzer(node, {}, true, &sent);
  // Cleared at once so that a later job's order file does not carry this job's line or input.
  jobCommand_.clear();
  inputFile_.clear();
  m = keptMake;
  a.XRef = keptXRef;
  if (ok && sent) {
    start(how.kind, 0, how.started);
  } else if (how.kind == JobKind::kGR) {
    log_.print("Could not start analyzer\n");
  }
  return ok && sent;
}

// Information and state information add no line of their own to the order file.
bool AnalyzerJob::generateInformation(KRVNode* node) {
  return convert(node, {JobKind::kInformation, "Generate Information", "Save Before Extract Info",
                        "\n+ Index information generation started\n", "", false});
}

bool AnalyzerJob::generateStateInformation(KRVNode* node) {
  return convert(node, {JobKind::kStateInformation, "Generate State Information",
                        "Save Before Generate State Information",
                        "\n+ State information generation started\n", "", false});
}

bool AnalyzerJob::generatePR(KRVNode* node) {
  return convert(node, {JobKind::kPR, "Generate PR", "Save Before Generate PR",
                        "\n+ PR generation started\n", "Set-Pretty-PR On", false});
}

bool AnalyzerJob::generateGR(KRVNode* node) {
  return convert(node, {JobKind::kGR, "Generate GR", "Save Before Generate GR",
                        "\n+ GR generation started\n", "Set-Pretty-GR On", true});
}

// The report file's name is derived from orderFile_, so this must run before AnalyzerDone clears
// it.
void AnalyzerJob::takeReports() {
  if (orderFile_.empty()) return;
  std::string reports = reportFileName(orderFile_);
  // O_NOFOLLOW makes the open fail when the path is a symbolic link.
  int fd = ::open(reports.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  // Only a plain file of our own, as the Analyzer we started makes it.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) {
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    log_.print(text);
  }
  ::close(fd);
  ::unlink(reports.c_str());
}

// A reply whose tokens read as 2 and 0 ends as AnalyzerDone(2, 0), which logs "No errors" and two
// warnings.
void AnalyzerJob::replyArrived(std::string_view body) {
  Reply r = readReply(body);
  long long warnings = 0, errors = 0;
  // The status must be success, with at least two tokens that read as non-negative integers;
  // anything else ends the job as one error.
  if (r.status != ReplyStatus::kSuccess || r.tokens.size() < 2 ||
      !BodyReader(r.tokens[0]).readInt(&warnings) || !BodyReader(r.tokens[1]).readInt(&errors) ||
      warnings < 0 || errors < 0) {
    log_.print("Garbled SEANALYZERREPLY\n");
    takeReports();
    AnalyzerDone(0, 1);
    return;
  }
  // Reports are logged before the summary, while orderFile_ still names the order file.
  takeReports();
  AnalyzerDone(static_cast<long>(warnings), static_cast<long>(errors));
}

// Only a sent job (busy_) is ended; a loss while no order is out is ignored.
void AnalyzerJob::analyzerGone() {
  if (!busy_) return;
  log_.print("Analyzer stopped before the job was done\n");
  AnalyzerDone(0, 1);
}

// Runs for every outcome: parsed replies, garbled replies and a lost Analyzer.
void AnalyzerJob::AnalyzerDone(long warnings, long errors) {
  log_.print(summaryText(warnings, errors) + "\n");
  // The order file is deleted only while a job is recorded; a failed delete leaves the file and
  // logs its name.
  if (job_ != JobKind::kNone && !orderFile_.empty() && ::unlink(orderFile_.c_str()) != 0)
    log_.print("Could not delete analyzer orderfile: " + orderFile_ + "\n");
  // Only make, simulator, explorer and GR completions mention errors.
  std::string withErrors = errors > 0 ? " with errors" : "";
  switch (job_) {
    case JobKind::kAnalyse:
      log_.print("+ Analysis completed\n");
      break;
    case JobKind::kMake:
      log_.print("+ Make completed" + withErrors + "\n");
      // Only a finished make clears the structure-changed mark, which information generation sets.
      current_.options().analyze.StructureChanged = false;
      break;
    case JobKind::kSimulator:
      log_.print("+ Simulator generation completed" + withErrors + "\n");
      break;
    case JobKind::kExplorer:
      log_.print("+ Explorer generation completed" + withErrors + "\n");
      break;
    case JobKind::kInformation:
      log_.print("+ Index information generation completed\n");
      break;
    case JobKind::kStateInformation:
      log_.print("+ State information generation completed\n");
      break;
    case JobKind::kPR:
      log_.print("+ PR generation completed\n");
      break;
    case JobKind::kGR:
      log_.print("+ GR generation completed" + withErrors + "\n");
      break;
    case JobKind::kNone:
      break;
  }
  lastWarnings_ = warnings;
  lastErrors_ = errors;
  // Every piece of job state is reset here, so the next command's job_ check passes.
  orderFile_.clear();
  removeImportOptionsFile();
  busy_ = false;
  job_ = JobKind::kNone;
  ui_.menusChanged();  // the job commands are sensitive again
}

}  // namespace krv
