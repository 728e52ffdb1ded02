/*
 * Connects this application to the message broker through the client object and routes every
 * incoming message. receiveOne reads a message and dispatch sorts it by class. Notifications first
 * update pending calls and known tool types; replies complete a waiting call; requests and
 * notifications then pass through decide, which handles them now, puts them in a bounded queue, or
 * refuses them. call sends a request and runs the event loop until its PendingCall is finished by
 * a reply, a cancel, a tool stop, an RPCCheckTimer timeout or a lost connection. The lock owner,
 * the deferred queue and calls_ are the shared state these decisions read.
 */
#include "comm/BrokerConnection.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/StatusCodes.h"
#include "app/StringCatalog.h"
#include "app/Version.h"
#include "comm/KWTool.h"
#include "comm/MessageCatalog.h"
#include "comm/ToolTypes.h"

namespace krv {
namespace {
// The most recently constructed connection; the destructor clears it only if it still points to
// that object.
BrokerConnection* gInstance = nullptr;

// True when either status table has a row for code, which lets opFailed choose between the fixed
// text and the generic one.
bool knownStatus(StatusCode code) {
  for (auto table : {brokerStatusTexts(), storageStatusTexts()})
    for (const StatusText& row : table)
      if (row.code == code) return true;
  return false;
}
}  // namespace

BrokerConnection::BrokerConnection(KWApp& app, ViroDezaduClient& client)
    : app_(app), client_(client) {
  // Registers this object as the one instance() returns, then installs the handlers every tool
  // answers.
  gInstance = this;
  installFrameworkRequests();
}

// What every tool answers: its name and version, and the lock. The lock requests pass the busy
// rules, since the lock owner's SEUNLOCK must reach a locked tool.
void BrokerConnection::installFrameworkRequests() {
  // The second field marks a request as allowed while busy: name-and-version is not, the two lock
  // requests are.
  requests_.add({static_cast<int>(kToolNameAndVersion), false, [this](const ServiceRequest&) {
                   return ServiceReply::ok().add(app_.toolName()).add(versionText());
                 }});
  for (long number : {kSELOCK, kSEUNLOCK})
    requests_.add({static_cast<int>(number), true,
                   [this](const ServiceRequest& r) { return serveLock(r.number, r.sender); }});
}

BrokerConnection::~BrokerConnection() {
  // The idle callback captures this, so it is removed, but only while the application that added
  // it is still the live instance.
  if (idle_ && KWApp::instance() == &app_) app_.loop().removeIdle(idle_);
  if (gInstance == this) gInstance = nullptr;
}

BrokerConnection* BrokerConnection::instance() { return gInstance; }

bool BrokerConnection::connect(int toolType, int* grantedId, std::string* err) {
  char path[4096];
  // readlink writes no terminator, so the length n builds the string; if readlink fails, the
  // program path is empty.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string program = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  int id = client_.connect(toolType, program, &app_.appLog());
  if (id < 0) {
    StatusCode code = client_.lastError();
    // Codes 1003 and 1011 get their own reasons; any other failure is reported as the broker
    // probably not running.
    const char* why = code == 1003   ? "Failed to connect"
                      : code == 1011 ? "Too many tool instances of this type"
                                     : "Virodezadu not running?";
    *err = std::string("Could not connect to virodezadu; ") + why;
    return false;
  }
  *grantedId = id;
  return true;
}

void BrokerConnection::disconnect() {
  if (client_.connected()) client_.disconnect();
}

bool BrokerConnection::sendMessage(int receiver, int message, std::string_view body,
                                   KWOutputStream* err) {
  if (client_.sendTo(message, wireBody(body), receiver) == 0) return true;
  // Failures are reported on the caller's stream when one is given, else on the application log,
  // with the text of the client's last error.
  KWOutputStream& out = err ? *err : app_.appLog();
  out.print("SendMessage: " + statusText(client_.lastError()) + "\n");
  return false;
}

bool BrokerConnection::broadcastMessage(int message, std::string_view body, KWOutputStream* err) {
  if (client_.broadcast(message, wireBody(body)) == 0) return true;
  KWOutputStream& out = err ? *err : app_.appLog();
  out.print("BroadcastMessage: " + statusText(client_.lastError()) + "\n");
  return false;
}

void BrokerConnection::broadcast(int message, std::string_view body) {
  broadcastMessage(message, body);
}

void BrokerConnection::broadcastExitCode(std::string_view body) {
  broadcastMessage(kSEEXITCODENOTIFY, body);
}

bool BrokerConnection::reply(int receiver, int request, std::string_view body) {
  // A reply's number is the request number plus kReplyOffset; if the sum is not in the reply
  // class, nothing is sent.
  long number = request + kReplyOffset;
  if (messageClass(number) != MessageClass::kReply) {
    app_.writeAppLog("Programming error: illegal reply: " + std::to_string(number));
    return false;
  }
  // Replies to the broker (receiver 0) go out as they are; sendTo refuses receiver 0.
  if (receiver == 0) return client_.send(number, wireBody(body), 0) == 0;
  return sendMessage(receiver, static_cast<int>(number), body);
}

bool BrokerConnection::errorReply(int receiver, int request, std::string_view text) {
  return reply(receiver, request, replyBody(ReplyStatus::kFailure, text));
}

bool BrokerConnection::refusedReply(int receiver, int request, std::string_view text) {
  return reply(receiver, request, replyBody(ReplyStatus::kRefused, text));
}

bool BrokerConnection::intReply(int receiver, int request, long long value) {
  // The body is status 3 followed by the number, so value 42 gives the tokens 3 and 42.
  return reply(receiver, request, BodyWriter().add(3).add(value).str());
}

// krv_rpctimeout must be a whole positive decimal no larger than kNoTimeout; any other value,
// including 0, an empty or unset variable, or "10s", gives kNoTimeout.
int BrokerConnection::rpcTimeoutSeconds() {
  const char* v = std::getenv("krv_rpctimeout");
  if (!v || !*v) return RPCCheckTimer::kNoTimeout;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n <= 0 || n > RPCCheckTimer::kNoTimeout) return RPCCheckTimer::kNoTimeout;
  return static_cast<int>(n);
}

// Runs every kTickMs while a call waits and restarts itself until the call is done. Once the whole
// elapsed seconds reach the timeout, it logs message 1060 and fails the call. Before that, when a
// real timeout is set, it sends SECHECKALIVE to a receiver that is still present.
bool RPCCheckTimer::expire() {
  elapsedMs_ += kTickMs;
  if (call_.done) return true;
  if (elapsedMs_ / 1000 >= timeoutSeconds_) {
    std::string text = formatMessage(
        1060,
        "RPC Timed out after %1 seconds:\n%2 not responding.\n(You may wish to set the "
        "krv_rpctimeout environment\n variable to 0 to disable RPC timeouts)",
        {std::to_string(timeoutSeconds_), calledName_});
    conn_.app().appLog().print(text + "\n");
    conn_.finishCall(call_, ReplyStatus::kFailure, text);
    return true;
  }
  if (timeoutSeconds_ != kNoTimeout && !call_.receiverGone && call_.receiver > 0) {
    conn_.app().debugLog() << "Sending SECHECKALIVE";
    conn_.app().debugLog().endLine(kLogDebug);
    conn_.client().sendTo(kSECHECKALIVE, {}, call_.receiver);
  }
  start(kTickMs);
  return true;
}

// Only the first outcome counts, so a call that is already done keeps its result. delivered is
// false because the text comes from this side, not from a reply body.
void BrokerConnection::finishCall(PendingCall& call, ReplyStatus status, std::string text) {
  if (call.done) return;
  call.done = true;
  call.result.delivered = false;
  call.result.reply.status = status;
  call.result.reply.text = std::move(text);
}

CallResult BrokerConnection::call(int receiver, int request, std::string_view body,
                                  std::string_view calledName) {
  // pc lives in this stack frame and is registered in calls_ by address; dispatch and the
  // notification handlers finish it while runUntil serves the loop.
  PendingCall pc;
  pc.receiver = receiver;
  pc.replyNumber = request + kReplyOffset;
  if (client_.send(request, wireBody(body), static_cast<std::uint32_t>(receiver)) < 0) {
    finishCall(pc, ReplyStatus::kFailure, statusText(client_.lastError()));
    return pc.result;
  }
  calls_.push_back(&pc);
  RPCCheckTimer timer(*this, pc, rpcTimeoutSeconds(), std::string(calledName));
  timer.start(RPCCheckTimer::kTickMs);
  bool ok = false;
  {
    // Like every modal wait, the call keeps the application busy while it serves the loop.
    BusyScope busy(app_, "invoking RPC");
    ok = app_.loop().runUntil([&] { return pc.done || !client_.connected(); });
  }
  timer.stop();
  // calls_ holds the address of the local pc, so it must be removed before this frame ends.
  calls_.erase(std::remove(calls_.begin(), calls_.end(), &pc), calls_.end());
  // If the call is not done, the loop stopped for another reason: a runUntil error, a lost
  // connection (reported with the client's last error), or a loop that ended while still
  // connected, which is read as quitting.
  if (!pc.done) {
    finishCall(pc, ReplyStatus::kFailure,
               !ok                   ? std::string(app_.loop().lastError())
               : client_.connected() ? "RPC ended: the application is quitting"
                                     : statusText(client_.lastError()));
  }
  return pc.result;
}

std::string BrokerConnection::toolNameOf(int id) const {
  // Id 0 is named as the kSET_POST type. After that come a tool object of this application, then a
  // type learned from SESTARTNOTIFY, and last a bare "tool N".
  if (id == 0) return toolDisplayNameOf(kSET_POST);
  if (KWTool* t = KWTool::findById(id)) return t->name();
  auto it = knownTypes_.find(id);
  if (it != knownTypes_.end()) return toolDisplayNameOf(it->second);
  return "tool " + std::to_string(id);
}

// A tool counts as connected only after its SESTARTNOTIFY has been seen and until its stop removes
// it.
bool BrokerConnection::toolConnected(int id) const { return knownTypes_.count(id) > 0; }

void BrokerConnection::lostContact() {
  std::string text = formatMessage(1061, "Application lost contact with virodezadu: %1",
                                   {statusText(client_.lastError())});
  app_.fatalError(text);
}

bool BrokerConnection::receiveOne() {
  Message m;
  if (client_.receive(0, &m) < 0) {
    // Error 1005 on a live connection means there was nothing to read; any other receive error
    // goes to lostContact, which is fatal.
    if (client_.connected() && client_.lastError() == 1005) return false;  // spurious wake-up
    lostContact();
  }
  // More whole messages may wait in our buffer where poll cannot see them.
  if (client_.hasBufferedMessage() && !idle_) {
    // The idle callback clears idle_ before calling receiveOne so that call can schedule the next
    // pass; buffered messages are drained one per idle pass.
    idle_ = app_.loop().addIdle([this] {
      idle_ = 0;
      if (client_.hasBufferedMessage()) receiveOne();
      return true;
    });
  }
  dispatch(m);
  return true;
}

void BrokerConnection::onReadable() { receiveOne(); }

// Cancels, operation failures and requests registered as allowed while busy bypass the lock, call
// and busy checks.
bool BrokerConnection::urgent(const Message& m) const {
  int n = static_cast<int>(m.number);
  return n == kSERPCCANCELNOTIFY || n == kSEOPFAILED ||
         (messageClass(n) == MessageClass::kRequest && requests_.allowedWhileBusy(n));
}

// Notifications wait while another sender holds the lock or a call is running. A request from
// anyone but the lock owner is refused while locked, every request is refused during a call, and
// requests are deferred while busy. The lock owner still gets through when the busy stack has
// exactly one entry. Replies and other classes run at once.
BrokerConnection::Action BrokerConnection::decide(const Message& m) const {
  int n = static_cast<int>(m.number);
  int sender = static_cast<int>(m.sender);
  switch (messageClass(n)) {
    case MessageClass::kNotification:
      if (urgent(m)) return Action::kNow;
      if ((lockOwner_ != 0 && sender != lockOwner_) || inCall()) return Action::kDefer;
      return Action::kNow;
    case MessageClass::kRequest:
      if (urgent(m)) return Action::kNow;
      if (lockOwner_ != 0 && sender != lockOwner_) return Action::kRefuseLocked;
      if (inCall()) return Action::kRefuseInCall;
      if (app_.busy() && !(lockOwner_ != 0 && sender == lockOwner_ && app_.busyStack().size() == 1))
        return Action::kDefer;
      return Action::kNow;
    default:
      return Action::kNow;
  }
}

void BrokerConnection::act(Action a, const Message& m) {
  int n = static_cast<int>(m.number);
  int sender = static_cast<int>(m.sender);
  switch (a) {
    case Action::kNow:
      handle(m);
      break;
    case Action::kDefer:
      defer(m);
      break;
    case Action::kRefuseLocked:
      refusedReply(sender, n, "Locked by " + toolNameOf(lockOwner_));
      break;
    case Action::kRefuseInCall:
      app_.writeAppLog("invoking RPC " + std::to_string(n) + " from " + toolNameOf(sender));
      refusedReply(sender, n, app_.toolName() + " is busy invoking RPC");
      break;
  }
}

void BrokerConnection::defer(const Message& m) {
  int n = static_cast<int>(m.number);
  int sender = static_cast<int>(m.sender);
  auto full = [&] {
    return deferred_.size() >= kMaxDeferredMessages ||
           deferredBytes_ + m.body.size() > kMaxDeferredBytes;
  };
  // Requests are never dropped; when the queue is at its count or byte limit, they are refused.
  if (messageClass(n) == MessageClass::kRequest) {
    if (full()) {
      app_.writeAppLog("Deferred queue full: request " + std::to_string(n) + " from " +
                       toolNameOf(sender) + " refused");
      refusedReply(sender, n, app_.toolName() + " is busy");
      return;
    }
  } else {
    auto isNote = [](const Message& d) {
      return messageClass(static_cast<int>(d.number)) == MessageClass::kNotification;
    };
    // A notification makes room by erasing the oldest queued notifications; with two queued notes
    // and the count limit reached, the first one is erased and the new one is appended.
    while (full()) {
      auto oldest = std::find_if(deferred_.begin(), deferred_.end(), isNote);
      // When no queued notification can be dropped, the incoming one is dropped and named in the
      // log.
      const Message& dropped = oldest == deferred_.end() ? m : *oldest;
      // One line when dropping starts and a count once the queue has emptied: a flood must
      // not turn into a flood of log lines.
      if (droppedNotes_++ == 0)
        app_.writeAppLog("Deferred queue full (" + std::to_string(kMaxDeferredMessages) +
                         " messages or " + std::to_string(kMaxDeferredBytes) +
                         " bytes): dropping the oldest notifications, the first " +
                         std::to_string(dropped.number) + " from " +
                         toolNameOf(static_cast<int>(dropped.sender)));
      if (oldest == deferred_.end()) return;
      deferredBytes_ -= oldest->body.size();
      deferred_.erase(oldest);
    }
  }
  deferredBytes_ += m.body.size();
  deferred_.push_back(m);
}

// The caller must make sure the queue is not empty; once it drains, the count of dropped
// notifications is logged and reset.
Message BrokerConnection::takeDeferred() {
  Message m = std::move(deferred_.front());
  deferred_.pop_front();
  deferredBytes_ -= m.body.size();
  if (deferred_.empty() && droppedNotes_ > 0) {
    app_.writeAppLog(std::to_string(droppedNotes_) +
                     " deferred notifications were dropped while the queue was full");
    droppedNotes_ = 0;
  }
  return m;
}

void BrokerConnection::dispatch(const Message& m) {
  int n = static_cast<int>(m.number);
  switch (messageClass(n)) {
    case MessageClass::kNotification:
      notedAtOnce(m);
      break;
    case MessageClass::kReply:
      // Searched newest first, so with nested calls to the same receiver and number the innermost
      // call takes the reply; a reply that matches no call goes to handle.
      for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        PendingCall& c = **it;
        if (!c.done && c.replyNumber == n && c.receiver == static_cast<int>(m.sender)) {
          c.done = true;
          c.result.delivered = true;
          c.result.reply = readReply(m.body);
          return;
        }
      }
      handle(m);
      return;
    case MessageClass::kRequest:
      break;
    case MessageClass::kIllegal:
      app_.writeAppLog("Illegal message class: " + std::to_string(n));
      return;
  }
  // What may be handled now is, even when others wait: the lock owner's requests must pass the
  // notifications that wait for its unlock.
  act(decide(m), m);
  // Every incoming message also gives the queue a chance to move, since a lock, call or busy state
  // may have ended.
  if (!deferred_.empty()) offerDeferred();
}

// Stops at the first message that must still wait, which keeps arrival order; a queued request may
// now be refused instead of run.
void BrokerConnection::offerDeferred() {
  while (!deferred_.empty()) {
    Action a = decide(deferred_.front());
    if (a == Action::kDefer) return;
    Message m = takeDeferred();
    act(a, m);
  }
}

// Bookkeeping that cannot wait for the application to be free: pending calls and tool state.
void BrokerConnection::notedAtOnce(const Message& m) {
  int sender = static_cast<int>(m.sender);
  switch (m.number) {
    case kSESTARTNOTIFY: {
      long long type = 0;
      // Records the sender's tool type from the first integer of the body; sender 0 and unreadable
      // bodies are skipped.
      if (BodyReader(m.body).readInt(&type) && sender > 0)
        knownTypes_[sender] = static_cast<int>(type);
      break;
    }
    case kSESTOPNOTIFY:
      toolStopped(sender);
      break;
    case kSEOPFAILED:
      opFailed(bodyText(m.body));
      break;
    case kSERPCCANCELNOTIFY: {
      PendingCall* target = nullptr;
      for (PendingCall* c : calls_)
        if (!c->done && c->receiver == sender) target = c;
      if (!target && !calls_.empty()) target = calls_.back();
      if (target)
        finishCall(*target, ReplyStatus::kFailure, "RPC was terminated by SERPCCANCELNOTIFY");
      break;
    }
    default:
      break;
  }
}

void BrokerConnection::toolStopped(int id) {
  // Id 0 and negative ids are ignored. Every unfinished call to this tool fails, and receiverGone
  // stops the timer from probing it.
  if (id <= 0) return;
  for (PendingCall* c : calls_) {
    if (c->receiver != id || c->done) continue;
    c->receiverGone = true;
    finishCall(*c, ReplyStatus::kFailure, toolNameOf(id) + " terminated before serving RPC");
  }
  // A lock held by a tool that has gone would never be released.
  if (lockOwner_ == id) {
    lockOwner_ = 0;
    (void)app_.SetNoBusy();
    app_.writeAppLog("Now unlocked by " + toolNameOf(id));
    lockChanged();
  }
  for (KWTool* t : KWTool::all()) {
    if (t->id() != id) continue;
    // The tool object remains, but it loses its id before the application is told the tool is
    // gone.
    t->setId(0);
    app_.toolGone(*t);
  }
  knownTypes_.erase(id);
}

void BrokerConnection::opFailed(std::string_view body) {
  // "%ld\n%hd\n%hd\n%ld\n": the message, 0, the error code, the addressed receiver; then text.
  BodyReader in(body);
  long long message = 0, zero = 0, code = 0, receiver = 0;
  // 1100 is used when the four numbers cannot be read or the code does not fit in 16 bits.
  StatusCode status = 1100;
  if (in.readInt(&message) && in.readInt(&zero) && in.readInt(&code) && in.readInt(&receiver) &&
      code >= 0 && code <= 0xffff)
    status = static_cast<StatusCode>(code);
  // An unknown code becomes catalogue text 1062 with the number, as in " Vantril error code:
  // 9999".
  std::string text = knownStatus(status)
                         ? statusText(status)
                         : formatMessage(1062, " Vantril error code: %1", {std::to_string(status)});
  for (PendingCall* c : calls_) {
    if (!c->done && c->receiver == receiver && c->replyNumber == message + kReplyOffset) {
      finishCall(*c, ReplyStatus::kFailure, text);
      c->result.reply.status = ReplyStatus::kUnreadable;  // not delivered at all
      return;
    }
  }
  // A failure that matches no pending call is only logged.
  app_.writeAppLog("SEOPFAILED: " + text);
}

void BrokerConnection::handle(const Message& m) {
  int n = static_cast<int>(m.number);
  int sender = static_cast<int>(m.sender);
  std::string_view body = bodyText(m.body);
  // The order matters: each tool object, then the application's hook, then its general handler may
  // claim the message. Only unclaimed requests reach the table, and only unclaimed notifications
  // reach the notification handler.
  for (KWTool* t : KWTool::all())
    if (t->handleToolMessage(m)) return;
  if (app_.messageHook(n, sender, body)) return;
  // The application sees every message first; a request it takes is its own to answer.
  if (app_.handleMessage(n, sender, body)) return;
  if (messageClass(n) == MessageClass::kRequest) {
    serveRequest(n, sender, body);
    return;
  }
  // A copy: the handler may replace the table's entries.
  if (const NotificationHandler* note = requests_.findNotification(n)) {
    NotificationHandler handler = *note;
    handler(ServiceRequest{n, sender, body});
  }
}

// Exactly one reply: the handler's, or the refusal of a request nobody serves.
void BrokerConnection::serveRequest(int number, int sender, std::string_view body) {
  const RequestEntry* entry = requests_.find(number);
  if (!entry) {
    // An unsupported request still gets a failure reply, so the caller's wait ends.
    errorReply(sender, number,
               formatMessage(1063, "%1 - Service not supported", {app_.toolName()}));
    return;
  }
  // The handler may replace the table's entries (or run a nested loop that does).
  RequestHandler handler = entry->handler;
  ServiceReply answer = handler(ServiceRequest{number, sender, body});
  reply(sender, number, answer.body());
}

// SELOCK fails while anyone holds the lock, the owner included; SEUNLOCK succeeds only for the
// owner. Each change sets or clears busy, writes to the log and tells the lock listener.
ServiceReply BrokerConnection::serveLock(int number, int sender) {
  std::string who = toolNameOf(sender);
  if (number == kSELOCK) {
    if (lockOwner_ != 0)
      return ServiceReply::failure("Already locked by " + toolNameOf(lockOwner_));
    lockOwner_ = sender;
    app_.SetBusy("locked by " + who, sender);
    app_.writeAppLog("Now locked by " + who);
    lockChanged();
    return ServiceReply::ok();
  }
  if (lockOwner_ == 0 || lockOwner_ != sender)
    return ServiceReply::failure("Not locked by this application");
  lockOwner_ = 0;
  (void)app_.SetNoBusy();
  app_.writeAppLog("Now unlocked by " + who);
  lockChanged();
  return ServiceReply::ok();
}

void BrokerConnection::lockChanged() {
  if (lockListener_) lockListener_(lockOwner_);
}

// The connection is created on the first call and kept. Each call points the given application,
// the tool-type lookup and the broadcast-log sender at it.
BrokerConnection& installBrokerClient(KWApp& app) {
  static std::unique_ptr<BrokerConnection> conn;
  if (!conn) conn = std::make_unique<BrokerConnection>(app);
  app.setBrokerLink(conn.get());
  KWApp::setToolTypeLookup([](std::string_view name) { return toolTypeFromName(name); });
  // The sender looks up the instance at each broadcast, so log lines are not sent while no
  // connection exists.
  KWBroadcastLog::setSender([](int message, std::string_view quotedLine) {
    if (BrokerConnection* c = BrokerConnection::instance())
      c->broadcastMessage(message, quotedLine);
  });
  return *conn;
}

}  // namespace krv
