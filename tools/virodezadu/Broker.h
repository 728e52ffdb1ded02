// The message broker: accepts tools on a Unix socket (and optionally TCP), grants ids, routes
// messages by id, fans notifications out, starts configured tools, and announces departures.
// One thread, poll(2), non-blocking sockets, a bounded output queue per client.
#pragma once

#include <sys/types.h>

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

 private:
  struct Client {
    int fd = -1;
    int id = 0;
    int type = 0;
    bool connected = false;  // handshake done
    bool closing = false;
    pid_t peerPid = 0;
    std::vector<char> in;  // [inBegin, inEnd) received, not yet handled
    std::size_t inBegin = 0;
    std::size_t inEnd = 0;
    std::string out;
    std::size_t outBegin = 0;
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
  void drop(Client& c, std::string_view why);
  void removeClosed();
  void reapChildren();
  int grantId(const Client& c) const;
  int instancesOf(int type) const;
  void log(std::string_view text) const;

  BrokerOptions opt_;
  std::string socketPath_;
  int unixFd_ = -1;
  int tcpFd_ = -1;
  int tcpPort_ = -1;
  int signalPipe_[2] = {-1, -1};
  bool stop_ = false;
  std::map<int, std::unique_ptr<Client>> clients_;  // by descriptor
  std::map<int, Client*> byId_;
  std::map<pid_t, int> starting_;  // started tools not yet connected: pid -> type
  int nextId_ = 1 << 30;           // ids for clients whose process id cannot be known
};

}  // namespace krv
