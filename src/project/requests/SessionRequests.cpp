#include "project/requests/SessionRequests.h"

#include <array>
#include <memory>

#include "app/Application.h"
#include "app/StringCatalog.h"
#include "comm/BodyCodec.h"
#include "comm/BrokerConnection.h"
#include "comm/MessageCatalog.h"
#include "project/CommandRegistry.h"
#include "project/QuestionDriver.h"

namespace krv {
namespace {

constexpr const char* kOpenModified = "Cannot open, system modified";
constexpr const char* kNewModified = "Cannot create new, system modified";

// A busy scope when there is an application to be busy in (not in a fuzzer or a unit test).
std::unique_ptr<BusyScope> busy(std::string_view reason) {
  KWApp* app = KWApp::instance();
  return app ? std::make_unique<BusyScope>(*app, reason) : nullptr;
}

// Unsaved changes are settled by asking the user when the requester allows it and there is a
// user to ask; otherwise they are never dropped.
bool settled(RequestContext& c, bool ask, QuestionId action) {
  if (!c.current.isModified()) return true;
  if (!ask || !c.window) return false;
  return QuestionDriver(c.current, *c.window).settleUnsaved(action) && !c.current.isModified();
}

ServiceReply popUp(RequestContext& c, const RequestParams&) {
  c.ui().raise();
  return ServiceReply::ok();
}

// The editors are asked to save their modified buffers (each answers with its save
// notification), then the system file is written.
ServiceReply saveAll(RequestContext& c, const RequestParams& p) {
  std::string refusal = c.current.guard().refusal(Touches::kFiles);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  for (const auto& [id, buffer] : c.buffers.all())
    if (buffer->document.modified && c.sendToTool)
      c.sendToTool(buffer->editor, kSESAVE, BodyWriter().add(id).str());
  auto scope = busy("save all");
  if (c.current.systemFileName().empty()) {
    if (p.flag(0) && c.window && QuestionDriver(c.current, *c.window).save())
      return ServiceReply::ok();
    return ServiceReply::failure("Error Save All");
  }
  std::string err;
  if (!c.current.saveSystem(&err)) return ServiceReply::failure("Error Save All\n" + err);
  return ServiceReply::ok();
}

bool openPath(RequestContext& c, const std::string& path, std::string* err) {
  auto scope = busy("open system");
  c.ui().beginReplaceSystem();
  bool ok = c.current.openSystem(path, false, err);
  c.ui().endReplaceSystem();
  return ok;
}

ServiceReply openSystem(RequestContext& c, const RequestParams& p) {
  std::string refusal = c.current.guard().refusal(Touches::kSystem);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  if (!settled(c, p.flag(1), QuestionId::kSaveBeforeOpen))
    return ServiceReply::failure(kOpenModified);
  std::string err;
  if (!openPath(c, p.text(0), &err)) return ServiceReply::failure("Error opening system\n" + err);
  return ServiceReply::ok();
}

ServiceReply newSystem(RequestContext& c, const RequestParams& p) {
  std::string refusal = c.current.guard().refusal(Touches::kSystem);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  if (!settled(c, p.flag(0), QuestionId::kSaveBeforeNew))
    return ServiceReply::failure(kNewModified);
  c.ui().beginReplaceSystem();
  c.current.newSystem();
  c.ui().endReplaceSystem();
  return ServiceReply::ok().addBool(true);
}

ServiceReply openDialogSystem(RequestContext& c, const RequestParams& p) {
  std::string refusal = c.current.guard().refusal(Touches::kSystem);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  if (!settled(c, p.flag(0), QuestionId::kSaveBeforeOpen))
    return ServiceReply::failure(kOpenModified);
  if (!QuestionDriver(c.current, c.ui()).open())
    return ServiceReply::failure("Error opening system");
  return ServiceReply::ok();
}

// Services that change the system or compare it with another.
bool changesOrCompares(const CommandLineResult& cmd) {
  const CommandLineOptions& o = cmd.options;
  return cmd.analyse || cmd.make || cmd.update || cmd.saveView || cmd.graphicalCompare ||
         cmd.graphicalMerge || cmd.textualCompare || cmd.resave || o.print || o.diff || o.mergeTo ||
         o.changeCase || o.checkAndFixDiagrams || o.pack;
}

// The command line's words, split as a body's tokens are (blanks, double quotes).
std::vector<std::string> commandWords(const std::string& text) {
  std::vector<std::string> words{"trellisor"};
  BodyReader in(text);
  std::string w;
  while (in.next(&w) == BodyReader::Token::kOk) words.push_back(w);
  return words;
}

// The command line runs inside this session: its system is opened, then its batch command.
bool runInSession(RequestContext& c, const CommandLineResult& cmd, std::string* err) {
  if (!cmd.systemFile.empty()) {
    if (c.current.isModified()) {
      *err = kOpenModified;
      return false;
    }
    if (!openPath(c, cmd.systemFile, err)) return false;
  }
  auto* app = dynamic_cast<Application*>(KWApp::instance());
  if (!app) return true;
  int status = app->runBatch(cmd);
  if (status < 0 || status == 2) return true;
  *err = "The command line failed";
  return false;
}

ServiceReply newStart(RequestContext& c, const RequestParams& p) {
  CommandLineResult cmd = parseCommandLine(commandWords(p.text(1)));
  if (auto refusal = viewerRuleRefusal(cmd, c.current.guard().viewer())) return *refusal;
  std::string err;
  bool ok = c.runCommandLine ? c.runCommandLine(cmd, &err) : runInSession(c, cmd, &err);
  if (!ok) return ServiceReply::failure(err);
  return ServiceReply::ok();
}

// Ends Trellisor as Exit does: with a window the user is asked about unsaved changes; without
// one they are never dropped (a run without windows installs its own SESTOP that says so).
ServiceReply stop(RequestContext& c, const RequestParams&) {
  if (c.window ? !QuestionDriver(c.current, *c.window).exit() : c.current.isModified())
    return ServiceReply::failure(formatMessage(4010, "Cannot exit, system modified"));
  // The reply goes out before the loop sees the quit request.
  if (KWApp* app = KWApp::instance()) app->quitRequest(1);
  return ServiceReply::ok();
}

// A bookmark on location (a "#KRVREF" reference or an address) in the current system, added to
// the user's list under the name "Untitled"; the bool is read but no name is asked for.
ServiceReply createBookmark(RequestContext& c, const RequestParams& p) {
  BookmarkList list;
  if (!list.loadBookmarks() && BookmarkList::defaultPath().empty())
    return ServiceReply::failure("Error saving bookmarks");
  list.records().push_back({"Untitled", p.text(0), c.current.systemFileName()});
  std::string title, err;
  if (!list.saveBookmarks(&title, &err)) return ServiceReply::failure(title + "\n" + err);
  return ServiceReply::ok();
}

constexpr std::array<const char*, 4> kSettableKeys = {"ProjectName", "ModuleName", "QPLPortNo",
                                                      "ResetIDs"};

bool knownKey(const std::string& key, bool forReading) {
  for (const char* k : kSettableKeys)
    if (key == k) return !forReading || key != "ResetIDs";
  return false;
}

ServiceReply setParameter(RequestContext& c, const RequestParams& p) {
  if (!knownKey(p.text(0), false)) return ServiceReply::failure("Unknown parameter " + p.text(0));
  c.sessionParameters[p.text(0)] = p.text(1);
  return ServiceReply::ok();
}

ServiceReply getParameter(RequestContext& c, const RequestParams& p) {
  if (!knownKey(p.text(0), true)) return ServiceReply::failure("Unknown parameter " + p.text(0));
  auto it = c.sessionParameters.find(p.text(0));
  return ServiceReply::ok().add(it == c.sessionParameters.end() ? "" : it->second);
}

// Answered before the dialog opens: the requester is not kept waiting while a person fills it
// in. The flag raises the main window first.
ServiceReply popUpAnalyzeDialog(RequestContext& c, const RequestParams& p) {
  KWApp* app = KWApp::instance();
  if (!c.window || !app)
    return ServiceReply::failure("There is no window to show the Analyze dialog in");
  const Command* analyze = CommandRegistry::instance().find("analyze");
  if (!analyze || !analyze->run)
    return ServiceReply::failure("The Analyzer commands are not available");
  std::string refusal = CommandRegistry::instance().refusal("analyze");
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  if (p.flag(0)) c.window->raise();
  UserInterface* window = c.window;
  CurrentSystem* current = &c.current;
  (void)app->loop().addTimeout(0, [window, current] {
    CommandContext context{*window, current->system().selectedNode()};
    (void)CommandRegistry::instance().run("analyze", context);
  });
  return ServiceReply::ok();
}

constexpr RequestLayout kSessionRequests[] = {
    {kSESTOP, "", false, stop},
    {kSEPOPUP, "", true, popUp},
    {kSESAVEALL, "b", false, saveAll},
    {kSEOPENSYSTEM, "sb", false, openSystem},
    {kSENEWSYSTEM, "b", false, newSystem},
    {kSEOPENDIALOGSYSTEM, "b", false, openDialogSystem},
    {kSENEWSTART, "is", false, newStart},
    {kSECREATEBOOKMARK, "sb", false, createBookmark},
    {kSEVARNESETPARAMETER, "ss", false, setParameter},
    {kSEVARNEGETPARAMETER, "s", false, getParameter},
    {kSEPOPUPANALYZEDIALOG, "b", false, popUpAnalyzeDialog},
};

}  // namespace

std::optional<ServiceReply> viewerRuleRefusal(const CommandLineResult& cmd, bool sessionViewer) {
  bool changes = changesOrCompares(cmd);
  if (cmd.viewer && changes)
    return ServiceReply::failure(
        "Requested services not allowed when also requesting a Viewer mode session.");
  if (!sessionViewer && cmd.viewer)
    return ServiceReply::note("Requested services need to be started in Viewer mode.");
  if (sessionViewer && changes) return ServiceReply::note("Current session is in Viewer mode");
  if (sessionViewer && !cmd.viewer)
    return ServiceReply::note("Requested services need to be started in Viewer mode.");
  return std::nullopt;
}

void installSessionRequests(ServiceRequestTable& table, RequestContext& context) {
  if (!context.sendToTool)
    context.sendToTool = [](int receiver, int message, const std::string& body) {
      BrokerConnection* broker = BrokerConnection::instance();
      return broker && broker->sendMessage(receiver, message, body);
    };
  installLayouts(table, context, kSessionRequests);
}

}  // namespace krv
