/*
 * Links Trellisor to the Analyzer through the broker. The proxy takes replies to SEANALYZE and
 * stop notices that come from the Analyzer's own id and passes them to the job given by setJob.
 * ensureRunning starts the Analyzer and waits for it to connect, so it should come before
 * sendOrder, which sends the order file's name as a SEANALYZE body.
 */
#include "project/requests/AnalyzerRequests.h"

#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"

namespace krv {

bool AnalyzerProxy::handleToolMessage(const Message& m) {
  int sender = static_cast<int>(m.sender);
  // Matched messages are consumed even when no job is set.
  if (m.number == kSEANALYZE + kReplyOffset && running() && sender == id()) {
    if (job_) job_->replyArrived(bodyText(m.body));
    return true;
  }
  // Clearing the id makes later messages from the old Analyzer fail the sender check.
  if (m.number == kSESTOPNOTIFY && running() && sender == id()) {
    setId(0);
    if (job_) job_->analyzerGone();
    return true;
  }
  return AnalyzerTool::handleToolMessage(m);
}

namespace {
bool connected(const KWTool& tool) {
  BrokerConnection* conn = BrokerConnection::instance();
  return conn && tool.running() && conn->toolConnected(tool.id());
}
}  // namespace

bool ensureToolConnected(KWTool& tool, KWApp& app, std::string* err,
                         const std::string& startArgument) {
  if (!BrokerConnection::instance() || app.viroDezaduId() <= 0) {
    *err = "Not connected to virodezadu";
    return false;
  }
  if (connected(tool)) return true;
  std::string ignored;
  // One that runs already (started by another tool, or by hand) is used as it is.
  if (tool.getToolPid(&ignored)) return true;
  if (!tool.startWithArgument(startArgument, err)) return false;
  // Messages reach only tools that are connected: wait until it is.
  bool late = false;
  // If nothing connects within kConnectWaitMs (20000 ms), the timer sets late and the wait ends.
  LoopHandle timer = app.loop().addTimeout(AnalyzerProxy::kConnectWaitMs, [&late] { late = true; });
  bool ok = app.waitModal("starting " + tool.name(), [&] { return connected(tool) || late; });
  // A timer that has fired is removed already, so it is removed only when late is still false.
  if (!late) app.loop().removeTimeout(timer);
  if (ok && connected(tool)) return true;
  *err = tool.name() + " did not connect to virodezadu";
  return false;
}

bool AnalyzerProxy::ensureRunning(std::string* err) {
  return ensureToolConnected(*this, app_, err);
}

bool AnalyzerProxy::sendOrder(const std::string& orderFile, std::string* err) {
  BrokerConnection* conn = BrokerConnection::instance();
  KWStringOutputStream why;
  if (conn && running() &&
      conn->sendMessage(id(), kSEANALYZE, BodyWriter().add(orderFile).str(), &why))
    return true;
  *err = why.str().empty() ? "The Analyzer does not run" : why.str();
  return false;
}

AnalyzerProxy& analyzerProxy(KWApp& app) {
  // Built once with the first app given; the app passed on later calls is ignored.
  static AnalyzerProxy proxy(app);
  return proxy;
}

}  // namespace krv
