/*
 * Connects the analysis commands of the window to an AnalyzerSession. The session makes sure a
 * broker runs (a private one when the application has none), then creates one AnalyzerJob on first
 * use and points the analyzer proxy at it. Each command first calls ready() and then the matching
 * job call. installAnalyzerCommands registers the commands and the Generate menu. Command
 * availability rests on the session not running and on a node the jobs accept.
 */
#include "project/AnalyzerCommands.h"

#include <vector>

#include "app/Preferences.h"
#include "app/StringCatalog.h"
#include "comm/BodyCodec.h"
#include "project/AnalyzeDialog.h"
#include "project/AnalyzerBatch.h"
#include "project/requests/AnalyzerRequests.h"
#include "project/requests/RequestContext.h"

namespace krv {

namespace {
constexpr int kSESHOWOBJECT = 4111;
constexpr int kSESAVE = 4101;

// Asks the editor of each document to save its buffer.
bool saveInEditors(const std::vector<OFileNode*>& documents) {
  RequestContext& c = requestContext();
  // Stops at the first document without a buffer, without an editor record or whose save request
  // cannot be sent. An empty list succeeds.
  for (const OFileNode* d : documents) {
    int buffer = c.buffers.bufferOf(*d);
    const EditorBuffers::Buffer* b = buffer ? c.buffers.find(buffer) : nullptr;
    if (!b || !c.sendToTool || !c.sendToTool(b->editor, kSESAVE, BodyWriter().add(buffer).str()))
      return false;
  }
  return true;
}
}  // namespace

// A non-null broker_ marks a broker this session started and must shut down.
struct AnalyzerSession::Broker {
  PrivateBroker broker;
};

AnalyzerSession::AnalyzerSession(KWApp& app, CurrentSystem& current, KWOutputStream& log)
    : app_(app), current_(current), log_(log) {}

AnalyzerSession::~AnalyzerSession() {
  // Clears the proxy's pointer to job_ before job_ is destroyed. broker_ is destroyed after this
  // body, and that stops the private broker.
  analyzerProxy(app_).setJob(nullptr);
  if (broker_) app_.disconnectFromBroker();
}

// The running broker, or a private one when Trellisor runs on its own.
bool AnalyzerSession::ensureBroker(UserInterface& ui) {
  if (app_.viroDezaduId() <= 0) {
    // On any failure below, this pointer goes out of scope and its destructor stops the process
    // and removes its directory. broker_ is set only after the connection succeeded.
    auto broker = std::make_unique<Broker>();
    std::string err;
    if (!broker->broker.start(programDirectory(), &err)) {
      ui.showError("Analyze/Make", err);
      return false;
    }
    app_.setConnectFlag(true);
    if (!app_.connectToBroker(&err) || !app_.viroDezaduConnected()) {
      ui.showError("Analyze/Make", err.empty() ? "Could not connect to virodezadu" : err);
      return false;
    }
    broker_ = std::move(broker);
  }
  return true;
}

bool AnalyzerSession::ready(UserInterface& ui) {
  // A job already running refuses a new request.
  if (running() || !ensureBroker(ui)) return false;
  // One job serves every later command. It saves documents through their editors before running.
  if (!job_) {
    AnalyzerProxy& proxy = analyzerProxy(app_);
    job_ = std::make_unique<AnalyzerJob>(current_, ui, log_, proxy);
    job_->setGraphics(true);
    job_->setDocumentSaver(saveInEditors);
    proxy.setJob(job_.get());
  }
  // The log is prepared before every request, cleared or not according to the preference.
  if (prepareLog_) prepareLog_(preferenceBool("Trellisor*ClearLog", false));
  return true;
}

bool AnalyzerSession::analyze(UserInterface& ui, KRVNode* node) {
  return ready(ui) && job_->analyze(node);
}

bool AnalyzerSession::analyzeWithDialog(UserInterface& ui, KRVNode* node) {
  KRVNode* target = node ? node : AnalyzerJob::defaultDiagram(current_.system());
  if (!target) {
    ui.showError("Analyze", formatMessage(2473, "No default diagram available"));
    return false;
  }
  // The dialog edits a copy. The system is marked modified only when the options differ, and the
  // options are kept even when the run below cannot start.
  AnalyzeOptions edited = current_.options().analyze;
  std::optional<AnalyzeChoice> choice = runAnalyzeDialog(ui, edited, "Analyze " + target->name());
  if (!choice) return false;
  if (!(edited == current_.options().analyze)) {
    current_.options().analyze = edited;
    current_.setModified(true);
  }
  if (*choice == AnalyzeChoice::kApply) return true;
  // The original node is passed on, null included; target serves only for the title and the check
  // above.
  return analyze(ui, node);
}

bool AnalyzerSession::make(UserInterface& ui, KRVNode* node) {
  if (!node) node = AnalyzerJob::defaultDiagram(current_.system());
  if (!node) {
    ui.showError("Make", formatMessage(2473, "No default diagram available"));
    return false;
  }
  // Without a make dialog the current options are used as they are.
  if (makeDialog_) {
    MakeOptions edited = current_.options().make;
    DirectoryOptions directories = current_.options().directories;
    std::optional<MakeChoice> choice = makeDialog_(edited, directories, "Make " + node->name());
    if (!choice) return false;
    if (!(edited == current_.options().make) || !(directories == current_.options().directories))
      current_.setModified(true);
    current_.options().make = edited;
    current_.options().directories = directories;
    // Full make also switches full analysis on in the analysis options.
    if (*choice == MakeChoice::kFullMake) current_.options().analyze.FullAnalysis = true;
  }
  return ready(ui) && job_->make(node);
}

bool AnalyzerSession::generateSimulator(UserInterface& ui, KRVNode* node) {
  return ready(ui) && job_->generateSimulator(node);
}

bool AnalyzerSession::generateExplorer(UserInterface& ui, KRVNode* node) {
  return ready(ui) && job_->generateExplorer(node);
}

bool AnalyzerSession::generateInformation(UserInterface& ui, KRVNode* node) {
  return ready(ui) && job_->generateInformation(node);
}

bool AnalyzerSession::generateStateInformation(UserInterface& ui, KRVNode* node) {
  return ready(ui) && job_->generateStateInformation(node);
}

bool AnalyzerSession::generatePR(UserInterface& ui, KRVNode* node) {
  return ready(ui) && job_->generatePR(node);
}

bool AnalyzerSession::generateGR(UserInterface& ui, KRVNode* node) {
  return ready(ui) && job_->generateGR(node);
}

bool AnalyzerSession::showReference(UserInterface& ui, const std::string& reference) {
  std::vector<std::string> parts;
  constexpr std::string_view kTag = "#KRVREF(";
  // "#KRVREF(SDL,a.sdl,12,34)" splits at commas into SDL, a.sdl, 12 and 34. Any other form leaves
  // parts empty and fails below.
  if (reference.starts_with(kTag) && reference.back() == ')') {
    std::string_view inner(reference);
    inner = inner.substr(kTag.size(), inner.size() - kTag.size() - 1);
    for (size_t comma; (comma = inner.find(',')) != std::string_view::npos;) {
      parts.emplace_back(inner.substr(0, comma));
      inner.remove_prefix(comma + 1);
    }
    parts.emplace_back(inner);
  }
  auto fail = [&](const std::string& why) {
    ui.showError("Show Error", "Could not show KRV reference: " + reference +
                                   (why.empty() ? std::string() : "\n" + why));
    return false;
  };
  if (parts.size() < 3 || parts[1].empty()) return fail({});
  // Charts and texts have editors of their own; the SDL editor would not read them.
  if (parts[0] != "SDL") return fail("Only places in SDL diagrams can be shown.");
  if (!ensureBroker(ui)) return false;
  // One editor tool for the whole process, kept from call to call.
  static SDLEditorTool editor;
  std::string err;
  // An editor started for the report opens the report's document; one that runs is asked.
  if (!ensureToolConnected(editor, app_, &err, parts[1])) return fail(err);
  BodyWriter body;
  // Sends the document, then the fourth part when present, otherwise the third: 34 in the example
  // above.
  body.add(parts[1]).add(parts.size() > 3 ? parts[3] : parts[2]);
  if (!editor.sendRequest(kSESHOWOBJECT, body.str())) return fail("The SDL editor does not run");
  return true;
}

namespace {

// A node the jobs accept: an SDL diagram, or nothing selected while a default diagram exists.
bool analysable(const CurrentSystem& current, const KRVNode* node) {
  // With nothing selected, the jobs fall back to the default diagram, so the command is offered
  // only when one exists.
  if (!node) return AnalyzerJob::hasDefaultDiagram(current.system());
  return node->kind() == NodeKind::kDiagram;
}

}  // namespace

void installAnalyzerCommands(CommandRegistry& registry, AnalyzerSession& session) {
  CommandRegistry::Batch batch(registry);
  CurrentSystem& current = CurrentSystem::instance();
  // Every command is greyed out while a job runs, and for nodes the jobs do not accept.
  auto sensitive = [&session, &current](const CommandContext& c) {
    return !session.running() && analysable(current, c.node);
  };
  using Op = bool (AnalyzerSession::*)(UserInterface&, KRVNode*);
  auto command = [&](const char* id, const char* label, Op op) {
    (void)registry.remove(id);
    Command c{id, label};
    c.run = [&session, op](const CommandContext& ctx) { (void)(session.*op)(ctx.ui, ctx.node); };
    c.sensitive = sensitive;
    c.touches = Touches::kFiles;
    (void)registry.add(std::move(c));
  };
  command("analyze", "A&nalyze...", &AnalyzerSession::analyzeWithDialog);
  // The quick button analyses at once with the options as they are.
  command("analyzeNow", "Analyze", &AnalyzerSession::analyze);
  command("make", "&Make...", &AnalyzerSession::make);
  command("generateSimulator", "&Simulator", &AnalyzerSession::generateSimulator);
  command("generateExplorer", "&Explorer", &AnalyzerSession::generateExplorer);
  command("generateInformation", "&Information", &AnalyzerSession::generateInformation);
  command("generateStateInformation", "S&tate Information",
          &AnalyzerSession::generateStateInformation);
  command("generatePR", "&PR", &AnalyzerSession::generatePR);
  command("generateGR", "&GR", &AnalyzerSession::generateGR);
  registry.setMenu({"&Generate",
                    "generate",
                    {{"analyze"},
                     {"make"},
                     {},
                     {"generateSimulator"},
                     {"generateExplorer"},
                     {},
                     {"generateInformation"},
                     {"generateStateInformation"},
                     {"generatePR"},
                     {"generateGR"}}});
}

}  // namespace krv
