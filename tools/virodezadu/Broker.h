// The message broker: accepts tools on a Unix socket (and optionally TCP), grants ids, routes
// messages by id, fans notifications out, starts configured tools, and announces departures.
// One thread, poll(2), non-blocking sockets, a bounded output queue per client, a bound on the
// unfinished input of all clients together, and a deadline for the handshake.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ToolConfig.h"
#include "comm/MessageHeader.h"

namespace krv {

struct BrokerOptions {
  std::string socketDir;  // where ".krv<pid>" is created
  int port = -1;          // TCP port; -1: none, 0: any free port
  std::string host = "127.0.0.1";
  std::uint32_t maxMessage = kDefaultMaxMessageLength;
  std::size_t maxQueue = 64u * 1024 * 1024;  // unsent bytes per client before it is dropped
  // Bytes held for unfinished incoming messages over all clients; beyond it the client whose
  // unfinished message is the oldest is dropped.
  std::size_t maxPending = 64u * 1024 * 1024;
  int handshakeSeconds = 10;  // a connection that has not identified itself by then is closed
  ToolConfig tools;
  bool verbose = false;
};

class Broker {
 public:
  explicit Broker(BrokerOptions options);
  ~Broker();
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  // Creates the sockets and the signal pipe. False with *err.
  [[nodiscard]] bool open(std::string* err);
  // Serves until SIGTERM, SIGINT or SIGHUP; returns the exit code.
  int run();
  const std::string& socketPath() const { return socketPath_; }
  int tcpPort() const { return tcpPort_; }
  // The file holding the secret that TCP clients send first; empty without TCP.
  const std::string& tokenPath() const { return tokenPath_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Client {
    int fd = -1;
    int id = 0;
    int type = 0;
    bool connected = false;  // handshake done
    bool closing = false;
    bool needToken = false;  // a TCP client that has not yet sent the secret
    pid_t peerPid = 0;
    // [inBegin, inEnd) received, not yet handled; allocated only while something is unfinished.
    std::unique_ptr<char[]> in;
    std::size_t inCap = 0;
    std::size_t inBegin = 0;
    std::size_t inEnd = 0;
    std::uint64_t unfinishedSince = 0;  // order in which the unfinished input began
    std::string out;
    std::size_t outBegin = 0;
    // Handshake deadline before connecting; the end of the last words while closing.
    Clock::time_point deadline;
  };

  void accept(int listenFd, bool local);
  void readFrom(Client& c);
  void writeTo(Client& c);
  void handle(Client& c, const MessageHeader& h, std::string_view body);
  void handshake(Client& c, const MessageHeader& h, std::string_view body);
  void serve(Client& c, const MessageHeader& h, std::string_view body);
  void startTool(Client& c, const MessageHeader& h, std::string_view body);
  void queue(Client& c, std::uint32_t message, std::uint32_t sender, std::uint32_t receiver,
             std::string_view body);
  void queueRaw(Client& c, const MessageHeader& h, std::string_view body);
  void reply(Client& c, std::uint32_t request, std::string_view text);
  void opFailed(Client& c, std::uint32_t message, int code, std::uint32_t receiver);
  void fanOut(const Client* except, const MessageHeader& h, std::string_view body);
  // Ends a client; its buffers are freed at once unless lastWords keeps its output for a while.
  void drop(Client& c, std::string_view why, bool lastWords = false);
  void removeClosed();
  void reapChildren();
  void expire();
  int pollTimeout() const;
  bool checkToken(Client& c);
  void reserveInput(Client& c, std::size_t want);
  void releaseInput(Client& c);
  void releaseOutput(Client& c);
  void boundPending();
  bool bindUnix(std::string* err);
  bool writeToken(std::string* err);
  void warn(std::string_view text) const;
  int grantId(const Client& c) const;
  int instancesOf(int type) const;
  void log(std::string_view text) const;

  BrokerOptions opt_;
  std::string socketPath_;
  int unixFd_ = -1;
  int tcpFd_ = -1;
  int tcpPort_ = -1;
  int signalPipe_[2] = {-1, -1};
  int spareFd_ = -1;  // given up to accept and close a connection when descriptors run out
  bool outOfDescriptors_ = false;
  bool refuseNext_ = false;  // the last accept found no descriptor; the next one refuses
  Clock::time_point acceptPausedUntil_{};
  std::string token_;
  std::string tokenPath_;
  std::size_t pendingBytes_ = 0;  // the input buffers of all clients
  std::uint64_t unfinishedSeq_ = 0;
  bool stop_ = false;
  std::map<int, std::unique_ptr<Client>> clients_;  // by descriptor
  std::map<int, Client*> byId_;
  std::map<pid_t, int> starting_;  // started tools not yet connected: pid -> type
  int nextId_ = 1 << 30;           // ids for clients whose process id cannot be known
};

}  // namespace krv
