// The framework side of the broker: sending with error reports, replies, dispatch of incoming
// messages by class with the deferred queue, synchronous calls supervised by RPCCheckTimer, the
// lock, and the request table with the answers every tool gives (3165, SELOCK, SEUNLOCK);
// a request nobody serves gets "Service not supported".
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/KWApp.h"
#include "app/KWTimer.h"
#include "comm/BodyCodec.h"
#include "comm/RequestTable.h"
#include "comm/ViroDezaduClient.h"

namespace krv {

class BrokerConnection;

// The outcome of a synchronous call.
struct CallResult {
  bool delivered = false;  // false: not sent, not deliverable, timed out or cancelled
  Reply reply;             // the reply as read; status 2 with the reason when not delivered
};

struct PendingCall {
  int receiver = 0;
  long replyNumber = 0;
  bool done = false;
  bool receiverGone = false;
  CallResult result;
};

// Ticks every 5 s during a synchronous call: probes the called tool with SECHECKALIVE and ends
// the call once the time-out (krv_rpctimeout seconds; 0 or absent: 32000) has passed.
class RPCCheckTimer final : public KWTimer {
 public:
  static constexpr unsigned kTickMs = 5000;
  static constexpr int kNoTimeout = 32000;
  RPCCheckTimer(BrokerConnection& conn, PendingCall& call, int timeoutSeconds,
                std::string calledName)
      : conn_(conn),
        call_(call),
        timeoutSeconds_(timeoutSeconds),
        calledName_(std::move(calledName)) {}
  bool expire() override;

 private:
  BrokerConnection& conn_;
  PendingCall& call_;
  int timeoutSeconds_;
  std::string calledName_;
  long elapsedMs_ = 0;
};

class BrokerConnection final : public BrokerLink {
 public:
  // The deferred queue's bound: a tool that holds the lock (or a long dialog) while others keep
  // sending must not grow Trellisor without end. Beyond it the oldest notifications are dropped
  // and requests refused as busy.
  static constexpr std::size_t kMaxDeferredMessages = 4096;
  static constexpr std::size_t kMaxDeferredBytes = 32 * 1024 * 1024;

  explicit BrokerConnection(KWApp& app, ViroDezaduClient& client = ViroDezaduClient::process());
  ~BrokerConnection() override;
  static BrokerConnection* instance();

  // BrokerLink
  [[nodiscard]] bool connect(int toolType, int* grantedId, std::string* err) override;
  int socketFd() const override { return client_.fd(); }
  void onReadable() override;
  void broadcast(int message, std::string_view body) override;
  void broadcastExitCode(std::string_view body) override;
  void disconnect() override;
  void offerDeferred() override;

  // Text bodies; failures are written to err (default: the application log).
  bool sendMessage(int receiver, int message, std::string_view body, KWOutputStream* err = nullptr);
  bool broadcastMessage(int message, std::string_view body, KWOutputStream* err = nullptr);
  bool reply(int receiver, int request, std::string_view body);
  bool errorReply(int receiver, int request, std::string_view text);
  bool refusedReply(int receiver, int request, std::string_view text);
  bool intReply(int receiver, int request, long long value);

  // Sends request to receiver (0: the broker) and serves the loop until its reply, a cancel,
  // the receiver's end, a delivery failure or the time-out.
  CallResult call(int receiver, int request, std::string_view body, std::string_view calledName);
  static int rpcTimeoutSeconds();

  // Handles one incoming message by its class.
  void dispatch(const Message& m);

  // The requests this tool serves; consulted for the busy rules and for serving.
  ServiceRequestTable& requests() { return requests_; }
  const ServiceRequestTable& requests() const { return requests_; }

  bool inCall() const { return !calls_.empty(); }
  int lockOwner() const { return lockOwner_; }
  // Told whenever the lock is taken or released (owner 0), also when the owner ends.
  using LockListener = std::function<void(int owner)>;
  void setLockListener(LockListener listener) { lockListener_ = std::move(listener); }
  ViroDezaduClient& client() { return client_; }
  KWApp& app() { return app_; }
  // The display name of the tool with this broker id, as far as it is known.
  std::string toolNameOf(int id) const;
  bool toolConnected(int id) const;

 private:
  enum class Action { kNow, kDefer, kRefuseLocked, kRefuseInCall };
  friend class RPCCheckTimer;
  bool receiveOne();
  Action decide(const Message& m) const;
  bool urgent(const Message& m) const;
  void act(Action a, const Message& m);
  void defer(const Message& m);
  Message takeDeferred();
  void handle(const Message& m);
  void serveRequest(int number, int sender, std::string_view body);
  void installFrameworkRequests();
  ServiceReply serveLock(int number, int sender);
  void notedAtOnce(const Message& m);
  void opFailed(std::string_view body);
  void toolStopped(int id);
  void finishCall(PendingCall& call, ReplyStatus status, std::string text);
  void lostContact();
  void lockChanged();

  KWApp& app_;
  ViroDezaduClient& client_;
  ServiceRequestTable requests_;
  std::deque<Message> deferred_;
  std::size_t deferredBytes_ = 0;
  std::size_t droppedNotes_ = 0;  // since the queue last emptied
  std::vector<PendingCall*> calls_;
  std::map<int, int> knownTypes_;  // broker id -> tool type, from SESTARTNOTIFY
  int lockOwner_ = 0;
  LockListener lockListener_;
  LoopHandle idle_ = 0;
};

// Plugs the broker client into the application: the connection, the "-tooltype" look-up and
// the broadcast log. The connection lives as long as the process.
BrokerConnection& installBrokerClient(KWApp& app);

}  // namespace krv
