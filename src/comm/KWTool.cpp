/*
 * Keeps every tool proxy in one process-wide list from construction to destruction, and tracks the
 * proxy's broker id through the broker connection. start() broadcasts SESTART and sets the id to
 * -1. The later reply, passed in through handleToolMessage, sets the id from the pid it carries,
 * and SESTOPNOTIFY from that id resets it to 0. startWithArgument and getToolPid instead make
 * synchronous calls to the broker (receiver 0) and take the id from the reply. Log lines go to the
 * application's debug log, or to a local string stream when there is no application.
 */
#include "comm/KWTool.h"

#include <algorithm>

#include "comm/BodyCodec.h"
#include "comm/BrokerConnection.h"
#include "comm/MessageCatalog.h"

namespace krv {
namespace {
std::vector<KWTool*>& toolList() {
  // A function-local static is built on first use, so the list exists even for proxies constructed
  // during static initialization.
  static std::vector<KWTool*> list;
  return list;
}

KWOutputStream& debugLog() {
  static KWStringOutputStream none;
  KWApp* app = KWApp::instance();
  return app ? app->debugLog() : static_cast<KWOutputStream&>(none);
}

void debugLine(std::string_view text) {
  debugLog() << text;
  debugLog().endLine(kLogDebug);
}
}  // namespace

KWTool::KWTool(int type, std::string name) : type_(type), name_(std::move(name)) {
  // An empty name is replaced by the display name of the type.
  if (name_.empty()) name_ = toolDisplayNameOf(type);
  toolList().push_back(this);
}

KWTool::~KWTool() {
  auto& list = toolList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<KWTool*>& KWTool::all() { return toolList(); }

KWTool* KWTool::findById(int id) {
  for (KWTool* t : toolList())
    if (t->id_ == id) return t;
  return nullptr;
}

KWTool* KWTool::findByType(int type) {
  for (KWTool* t : toolList())
    if (t->type_ == type) return t;
  return nullptr;
}

bool KWTool::start(std::string_view startText) {
  debugLine("RPCSTART[" + std::to_string(type_) + "] " + name_);
  BrokerConnection* conn = BrokerConnection::instance();
  BodyWriter w;
  w.add(type_).add(startText);
  if (!conn || !conn->broadcastMessage(kSESTART, w.str(), &debugLog())) {
    debugLine("Broadcast of SESTART failed");
    return false;
  }
  // -1 marks a pending start. Only in this state is the SESTART reply accepted by
  // handleToolMessage.
  id_ = -1;
  return true;
}

bool KWTool::handleToolMessage(const Message& m) {
  // A SESTART reply that arrives while no start is pending is left unhandled.
  if (m.number == kSESTART + kReplyOffset && starting()) {
    startReplied(bodyText(m.body));
    return true;
  }
  // Only a stop notification from this proxy's own id resets it.
  if (m.number == kSESTOPNOTIFY && running() && static_cast<int>(m.sender) == id_) {
    id_ = 0;
    return true;
  }
  return false;
}

void KWTool::startReplied(std::string_view body) {
  std::string line = "SESTART reply arrived [" + std::string(body) + "]";
  Reply r = readReply(body);
  long long pid = 0;
  if (body.empty()) {
    line = "SESTART ERROR - empty reply";
  } else if (r.status != ReplyStatus::kSuccess && r.status != ReplyStatus::kNote) {
    line += ". SESTART ERROR - Tool failed";
  } else {
    const std::string& tok =
        r.status == ReplyStatus::kNote ? r.text : (r.tokens.empty() ? std::string() : r.tokens[0]);
    BodyReader in(tok);
    if (!in.readInt(&pid) || pid <= 0 || pid > 0x7fffffffLL) {
      line += ". SESTART ERROR - bogus pId";
      pid = 0;
    }
  }
  debugLine(line);
  id_ = static_cast<int>(pid);
}

bool KWTool::startWithArgument(std::string_view argument, std::string* err) {
  BrokerConnection* conn = BrokerConnection::instance();
  if (!conn) {
    *err = "Not connected to virodezadu";
    return false;
  }
  BodyWriter w;
  w.add(type_).add(argument, true);
  CallResult r = conn->call(0, kSESTARTARG, w.str(), "ViroDezadu");
  long long pid = 0;
  if (!r.delivered || r.reply.status != ReplyStatus::kSuccess || r.reply.tokens.empty() ||
      !BodyReader(r.reply.tokens[0]).readInt(&pid) || pid <= 0) {
    *err = r.reply.text.empty() ? "SESTARTARG ERROR - bogus pId" : r.reply.text;
    return false;
  }
  id_ = static_cast<int>(pid);
  return true;
}

bool KWTool::getToolPid(std::string* err) {
  BrokerConnection* conn = BrokerConnection::instance();
  CallResult r;
  if (conn) r = conn->call(0, kSEGETTOOLPID, BodyWriter().add(type_).str(), "ViroDezadu");
  if (!conn || !r.delivered || r.reply.status != ReplyStatus::kSuccess || r.reply.tokens.empty()) {
    *err =
        "GetToolPid failed: " + (conn ? r.reply.text : std::string("Not connected to virodezadu"));
    debugLine(*err);
    return false;
  }
  long long count = 0;
  // The first token counts the ids that follow, so there must be count+1 tokens. For example,
  // ["1","4711"] sets the id to 4711, and ["0"] gives "tool not executing".
  if (!BodyReader(r.reply.tokens[0]).readInt(&count) || count < 0 ||
      static_cast<std::size_t>(count) + 1 != r.reply.tokens.size()) {
    *err = "GetToolPid failed: Invalid virodezadu message";
  } else if (count == 0) {
    *err = "tool not executing";
  } else if (count > 1) {
    *err = "multiple instances";
  } else if (long long id = 0; !BodyReader(r.reply.tokens[1]).readInt(&id) || id <= 0) {
    *err = "GetToolPid failed: Invalid virodezadu message";
  } else {
    id_ = static_cast<int>(id);
    return true;
  }
  // Every failure after a delivered call leaves the proxy not running.
  id_ = 0;
  debugLine(*err);
  return false;
}

bool KWTool::sendRequest(int message, std::string_view body) {
  BrokerConnection* conn = BrokerConnection::instance();
  // Fails without a connection, and while the id is 0 or -1.
  return conn && running() && conn->sendMessage(id_, message, body);
}

bool KWTool::sendNotification(int message, std::string_view body) {
  // A notification is sent exactly like a request, to the tool's id.
  return sendRequest(message, body);
}

}  // namespace krv
