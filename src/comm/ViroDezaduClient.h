// The connection to the broker: finding it, the handshake, framing and the blocking send and
// receive. One process-wide instance serves the application; a detached child or a test may
// hold its own.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/StatusCodes.h"
#include "comm/MessageHeader.h"

namespace krv {

class KWOutputStream;

struct Message {
  std::uint32_t number = 0;
  std::uint32_t sender = 0;
  std::uint32_t receiver = 0;
  std::uint32_t time = 0;
  std::string body;  // raw bytes; text bodies end in NUL
};

// A text body as it goes on the wire: the text and its NUL.
std::string wireBody(std::string_view text);

class ViroDezaduClient {
 public:
  ViroDezaduClient() = default;
  ~ViroDezaduClient();
  ViroDezaduClient(const ViroDezaduClient&) = delete;
  ViroDezaduClient& operator=(const ViroDezaduClient&) = delete;

  static ViroDezaduClient& process();

  // Connects to the running broker and identifies as toolType; programPath may be empty.
  // Warnings (two live brokers) go to warnings when given. handshakeMs < 0 waits for ever.
  // Returns the granted id, or -1 with lastError() set.
  int connect(int toolType, std::string_view programPath, KWOutputStream* warnings = nullptr,
              int handshakeMs = -1);
  // Sends SEDISCONNECT, waits briefly for the broker to close, closes the socket.
  int disconnect();
  // Forgets the connection without sending anything (a child after fork).
  void release();
  // Takes over a socket that is already connected and identified as id (tests, benchmarks).
  void adopt(int fd, int id);

  // receiver < 1 gives 1009.
  int sendTo(long message, std::string_view body, long receiver);
  int broadcast(long message, std::string_view body);
  // Any receiver, 0 included (the broker itself).
  int send(long message, std::string_view body, std::uint32_t receiver);

  // One whole message; timeoutMs < 0 waits for ever. Once the first bytes are in, the rest may
  // take max(timeoutMs, 2000) ms. A message longer than the limit is skipped as its bytes arrive
  // (never held), with a line on standard error: a peer's big broadcast must not end us.
  int receive(int timeoutMs, Message* out);
  // True when a whole message is already buffered (no wait needed to receive it), or the header
  // of one too long, which receive then skips.
  bool hasBufferedMessage() const;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  int id() const { return id_; }
  long brokerPid() const { return brokerPid_; }
  StatusCode lastError() const { return lastError_; }
  void setMaxMessageLength(std::uint32_t n) { maxLength_ = n; }

 private:
  int fail(StatusCode code);
  void closeSocket();
  int openAndConnect(KWOutputStream* warnings);
  // Environment and socket directory to the broker's address (Unix or TCP).
  int brokerAddress(KWOutputStream* warnings, sockaddr_storage* addr, socklen_t* addrLen);
  int makeSocket();
  int handshake(int toolType, std::string_view programPath, int handshakeMs);
  bool wholeMessageBuffered(MessageHeader* h) const;
  int fill(int waitMs);
  void dropSkipped();

  int fd_ = -1;
  bool connected_ = false;
  bool tcp_ = false;
  int id_ = 0;
  long brokerPid_ = 0;
  std::string host_;
  int port_ = 0;
  std::string socketPath_;
  StatusCode lastError_ = 0;
  std::uint32_t maxLength_ = kDefaultMaxMessageLength;
  std::vector<char> buf_;  // received bytes; [begin_, end_) not yet handed out
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t skip_ = 0;  // bytes of a refused message still to come
};

}  // namespace krv
