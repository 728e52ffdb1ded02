/*
 * Carries out two batch commands by handing them to other tools through virodezadu. Both commands
 * first make sure a broker connection exists, using reachBroker. -changecase then starts the
 * cross-reference tool without graphics, sends it the change-case request, and waits in a modal
 * loop for its finished notification or a ten-minute timeout. -vork only starts the TTCN tool with
 * its arguments. Each returns 2 on success and 0 after printing the reason to err.
 */
#include "project/ToolBatchCommands.h"

#include <memory>

#include "app/EventLoop.h"
#include "app/StringCatalog.h"
#include "comm/BodyCodec.h"
#include "comm/BrokerConnection.h"
#include "comm/KWTool.h"
#include "comm/MessageCatalog.h"
#include "project/requests/AnalyzerRequests.h"

namespace krv {
namespace {

// 600000 ms is ten minutes, the longest the modal wait below lasts.
constexpr unsigned kFinishWaitMs = 600000;  // a change of case goes over every diagram

// Connects to the running virodezadu unless -post did already; false with *err when none runs.
bool reachBroker(Application& app, std::string* err) {
  // An id above 0 means a connection exists already, so nothing is done again.
  if (app.viroDezaduId() > 0) return true;
  app.setConnectFlag(true);
  std::string why;
  // Success needs both the connect call and a valid id afterwards. When no reason was given, a
  // generic message is used.
  if (app.connectToBroker(&why) && app.viroDezaduId() > 0) return true;
  *err = why.empty() ? std::string("Could not connect to virodezadu") : why;
  return false;
}

}  // namespace

int runChangeCaseCommand(Application& app, const CommandLineResult& cmd,
                         ServiceRequestTable& requests, KWOutputStream& out, KWOutputStream& err) {
  std::string why;
  if (!reachBroker(app, &why)) {
    err.print(formatMessage(4120,
                            "-changecase is done by the cross-reference tool, reached through "
                            "virodezadu, and no virodezadu runs:\n%1\n",
                            {why}),
              kLogError);
    return 0;
  }
  XRefViewerTool xref;
  if (!ensureToolConnected(xref, app, &why, " -nographics ")) {
    err.print(formatMessage(4121, "The cross-reference tool could not be started:\n%1\n", {why}),
              kLogError);
    return 0;
  }
  // The handler stays for the rest of the run: the flag it sets outlives this function.
  auto finished = std::make_shared<bool>(false);
  requests.addNotification(static_cast<int>(messageNumber("SECHANGECASEFINISHEDNOTIFY")),
                           [finished, id = xref.id()](const ServiceRequest& note) {
                             // Only a notification from this tool's id counts; one from another
                             // sender leaves the flag unset.
                             if (note.sender == id) *finished = true;
                           });
  BrokerConnection* conn = BrokerConnection::instance();
  CallResult r =
      conn->call(xref.id(), static_cast<int>(messageNumber("SEXREFCHANGECASE")),
                 BodyWriter().add(cmd.options.changeCaseArgument, true).str(), xref.name());
  // The request counts as accepted only when it was delivered and succeeded, and its first token
  // is neither "0" nor "False". An empty token list is a refusal.
  bool accepted = r.delivered && r.reply.status == ReplyStatus::kSuccess &&
                  !r.reply.tokens.empty() && r.reply.tokens[0] != "0" &&
                  r.reply.tokens[0] != "False";
  if (!accepted) {
    std::string reason = r.reply.text.empty() ? std::string("the tool refused") : r.reply.text;
    err.print(formatMessage(4122, "Operation failed:\n%1", {reason}) + "\n", kLogError);
    return 0;
  }
  bool late = false;
  // late is a local captured by reference, so the timeout is removed below unless it has already
  // fired.
  LoopHandle timer = app.loop().addTimeout(kFinishWaitMs, [&late] { late = true; });
  (void)app.waitModal("change case", [&] { return *finished || late; });
  if (!late) app.loop().removeTimeout(timer);
  // The check is on finished rather than on late, so a notification that arrives together with the
  // timeout still counts as done.
  if (!*finished) {
    err.print(formatMessage(4123, "The cross-reference tool did not finish the change of case\n"),
              kLogError);
    return 0;
  }
  out.print(formatMessage(4124, "Change case completed.") + "\n");
  return 2;
}

int runVorkCommand(Application& app, const CommandLineResult& cmd, KWOutputStream& out,
                   KWOutputStream& err) {
  std::string why;
  if (!reachBroker(app, &why)) {
    err.print(formatMessage(4125,
                            "-vork hands its arguments to the TTCN tool through virodezadu, and "
                            "no virodezadu runs:\n%1\n",
                            {why}),
              kLogError);
    return 0;
  }
  VorkTool vork;
  // On failure, the message shows the tool type reported by vork together with the reason.
  if (!vork.startWithArgument(cmd.vorkArguments, &why)) {
    err.print(formatMessage(4126, "No TTCN tool could be started (tool type %1):\n%2\n",
                            {std::to_string(vork.type()), why}),
              kLogError);
    return 0;
  }
  out.print(formatMessage(4127, "+ TTCN tool started (process %1) with: %2\n",
                          {std::to_string(vork.id()), cmd.vorkArguments}));
  // Status 2 reports only that the tool started; its work is not waited for.
  return 2;
}

}  // namespace krv
