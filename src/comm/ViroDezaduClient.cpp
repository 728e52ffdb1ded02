/*
 * Connects one process to the broker over a Unix socket or TCP, runs the connect handshake, and
 * frames messages with the 20-byte header. connect resolves the address, opens and connects the
 * socket, and checks the peer: a secret token over TCP, or the peer's uid on a Unix socket.
 * handshake then exchanges kSESYNCCONNECT to obtain the id the broker grants. Incoming bytes
 * collect in buf_ between begin_ and end_. receive takes whole messages from there and calls fill
 * for more, while skip_ counts bytes of a refused oversized message still to discard. closeSocket
 * resets the buffer, skip_ and connected_, so every failure that closes the socket also drops any
 * partial message.
 */
#include "comm/ViroDezaduClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "app/OutputStreams.h"
#include "app/PathNames.h"
#include "comm/BodyCodec.h"
#include "comm/BrokerDiscovery.h"
#include "comm/MessageCatalog.h"

namespace krv {
namespace {
// With 20 attempts 100 ms apart, connecting gives up after about two seconds.
constexpr int kConnectAttempts = 20;
constexpr int kConnectPauseMs = 100;
// Once part of a message has arrived, receive waits at least this long for the rest, even under a
// shorter timeout.
constexpr int kMinRestWaitMs = 2000;
constexpr std::size_t kReadChunk = 64 * 1024;

long envNumber(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return 0;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  // Only a whole decimal from 1 to 0x7fffffff is taken. An unset or empty variable, "12x", "0" and
  // "-5" all yield 0, which callers treat as absent.
  return (*end == '\0' && n > 0 && n <= 0x7fffffffL) ? n : 0;
}

int pollFor(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  using Clock = std::chrono::steady_clock;
  // A negative ms waits without limit. Otherwise a poll interrupted by EINTR is retried with only
  // the time left before the deadline, not the full wait again.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  for (;;) {
    int wait = ms;
    if (ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = left.count() < 0 ? 0 : static_cast<int>(left.count());
    }
    int n = ::poll(&p, 1, wait);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Over TCP the broker cannot see who connects, so the first thing sent is its secret: POSTTOKEN,
// else the token file the broker wrote beside its socket (readable only by its user).
// Whether the peer of a connected TCP socket is on this machine (127.0.0.0/8).
bool loopbackPeer(int fd) {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  // If the peer address cannot be read, the peer is treated as remote.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
  return peer.sin_family == AF_INET && (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
}

// A POSTTOKEN value is sent to any host. The token file is read only for a loopback peer. The file
// must be a regular file owned by this uid, opened without following a symlink. At most 128 bytes
// are read and the token is cut at the first newline. On the wire the token always ends with
// exactly one newline, and partial sends are continued until it is all written.
bool sendTcpToken(int fd, int port) {
  std::string token;
  if (const char* t = std::getenv("POSTTOKEN"); t && *t) {
    token = t;
  } else if (!loopbackPeer(fd)) {
    return false;  // the token file is this machine's secret: never sent to another one
  } else {
    std::string dir;
    if (!brokerSocketDirectory(&dir)) return false;
    std::string path = dir + "/.krvtcp" + std::to_string(port);
    int tf = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (tf < 0) return false;
    struct stat st {};
    char buf[128];
    ssize_t n = (::fstat(tf, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
                    ? ::read(tf, buf, sizeof buf)
                    : -1;
    ::close(tf);
    if (n <= 0) return false;
    token.assign(buf, static_cast<std::size_t>(n));
    // When there is no newline, find returns npos, and the min turns the erase into a no-op.
    token.erase(std::min(token.size(), token.find('\n')));
  }
  token.push_back('\n');
  std::size_t done = 0;
  while (done < token.size()) {
    ssize_t n = ::send(fd, token.data() + done, token.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string absoluteProgramPath(std::string_view path) {
  // A relative path gets the current directory in front of it; an empty path stays empty.
  if (path.empty() || path.front() == '/') return std::string(path);
  return currentDirectory() + "/" + std::string(path);
}
}  // namespace

std::string wireBody(std::string_view text) {
  std::string out(text);
  // The length field counts this NUL, so text bodies must pass through here before send.
  out.push_back('\0');
  return out;
}

ViroDezaduClient::~ViroDezaduClient() { closeSocket(); }

ViroDezaduClient& ViroDezaduClient::process() {
  // One client per process, created on first use.
  static ViroDezaduClient client;
  return client;
}

int ViroDezaduClient::fail(StatusCode code) {
  // Records the code and returns -1, so callers can write "return fail(...)".
  lastError_ = code;
  return -1;
}

void ViroDezaduClient::closeSocket() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_ = false;
  // Buffered input and skip_ are cleared too, so a later connection never sees bytes left from the
  // old one. id_ is kept; release() clears it.
  begin_ = end_ = skip_ = 0;
}

void ViroDezaduClient::release() {
  closeSocket();
  id_ = 0;
}

// Takes an already connected descriptor and id without any handshake. A previously open socket is
// closed first.
void ViroDezaduClient::adopt(int fd, int id) {
  closeSocket();
  fd_ = fd;
  id_ = id;
  connected_ = true;
  lastError_ = 0;
}

int ViroDezaduClient::makeSocket() {
  fd_ = ::socket(tcp_ ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return fail(tcp_ ? 1004 : 1003);
  if (tcp_) {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // Binding to the zero address and port lets the system choose the local address and port
    // before connect.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return fail(1004);
  }
  return 0;
}

// Reads the environment on every call. POSTPID, or else krvpostpid, names the broker. A POSTPORT
// from 1 to 65535 switches to TCP towards POSTHOST, which defaults to localhost. Stale socket
// files are removed first.
int ViroDezaduClient::brokerAddress(KWOutputStream* warnings, sockaddr_storage* storage,
                                    socklen_t* addrLen) {
  std::string dir;
  bool haveDir = brokerSocketDirectory(&dir);
  if (haveDir) removeStaleSocketFiles(dir);
  brokerPid_ = envNumber("POSTPID");
  if (brokerPid_ == 0) brokerPid_ = envNumber("krvpostpid");
  port_ = static_cast<int>(envNumber("POSTPORT"));
  const char* h = std::getenv("POSTHOST");
  host_ = (h && *h) ? h : "localhost";
  tcp_ = port_ > 0 && port_ < 65536;

  sockaddr_storage& addr = *storage;
  addr = sockaddr_storage{};
  if (tcp_) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // Only the first IPv4 result is used, and its port is replaced by POSTPORT.
    if (::getaddrinfo(host_.c_str(), nullptr, &hints, &res) != 0 || !res) return fail(1004);
    auto* in = reinterpret_cast<sockaddr_in*>(&addr);
    *in = *reinterpret_cast<sockaddr_in*>(res->ai_addr);
    in->sin_port = htons(static_cast<std::uint16_t>(port_));
    *addrLen = sizeof(sockaddr_in);
    ::freeaddrinfo(res);
  } else {
    if (!haveDir) return fail(1007);
    // Without a broker pid, the last of the live brokers is taken. When several are live, all of
    // them are listed as a warning first.
    if (brokerPid_ == 0) {
      std::vector<BrokerCandidate> live = liveBrokers(dir);
      if (live.empty()) return fail(1004);
      if (live.size() > 1 && warnings) {
        warnings->print("More than one virodezadu found. You may connect to a wrong one.\n");
        warnings->print("Following PIDs found:\n");
        for (const BrokerCandidate& b : live) {
          char stamp[64];
          std::tm tm{};
          ::localtime_r(&b.created, &tm);
          std::strftime(stamp, sizeof stamp, "%c", &tm);
          char line[160];
          std::snprintf(line, sizeof line, "Pid: %li \tCreated: %s\n", b.pid, stamp);
          warnings->print(line);
        }
      }
      brokerPid_ = live.back().pid;
    }
    socketPath_ = dir + "/.krv" + std::to_string(brokerPid_);
    auto* un = reinterpret_cast<sockaddr_un*>(&addr);
    un->sun_family = AF_UNIX;
    // The path must leave room for a terminating NUL in sun_path. The storage was zeroed, so copy
    // leaves that NUL in place.
    if (socketPath_.size() >= sizeof un->sun_path) return fail(1007);
    socketPath_.copy(un->sun_path, socketPath_.size());
    *addrLen = sizeof(sockaddr_un);
  }
  return 0;
}

int ViroDezaduClient::openAndConnect(KWOutputStream* warnings) {
  sockaddr_storage addr{};
  socklen_t addrLen = 0;
  if (brokerAddress(warnings, &addr, &addrLen) < 0) return -1;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (fd_ < 0 && makeSocket() < 0) return -1;
    // Only a socket of our own is trusted: another user's file is never connected to.
    if (!tcp_ && !isOwnSocket(socketPath_)) {
      if (::access(socketPath_.c_str(), F_OK) == 0) return fail(1008);
    } else if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), addrLen) == 0) {
      return 0;
    }
    ::close(fd_);
    fd_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(kConnectPauseMs));
  }
  return fail(1006);
}

// The steps run in order: address, connect, peer check, handshake. Every failure closes the
// socket. id_ starts as the process id, because the header's sender field carries it until the
// broker grants an id. SIGPIPE is ignored for the whole process.
int ViroDezaduClient::connect(int toolType, std::string_view programPath, KWOutputStream* warnings,
                              int handshakeMs) {
  // A second connect while connected fails with 1002 and leaves the existing connection alone.
  if (connected_) return fail(1002);
  std::signal(SIGPIPE, SIG_IGN);
  lastError_ = 0;
  id_ = static_cast<int>(::getpid());
  if (openAndConnect(warnings) < 0) {
    closeSocket();
    return -1;
  }
  if (tcp_ && !sendTcpToken(fd_, port_)) {
    closeSocket();
    return fail(1008);
  }
  if (!tcp_) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // The peer's credentials must carry our own uid.
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      closeSocket();
      return fail(1008);
    }
  }
  connected_ = true;
  lastError_ = 0;
  if (handshake(toolType, programPath, handshakeMs) < 0) {
    // A handshake that failed without recording a code is reported as 1105.
    StatusCode code = lastError_ ? lastError_ : 1105;
    closeSocket();
    id_ = 0;
    return fail(code);
  }
  return id_;
}

int ViroDezaduClient::handshake(int toolType, std::string_view programPath, int handshakeMs) {
  BodyWriter w;
  w.add(toolType);
  // The body is the tool type, followed by the absolute program path when one is given. The same
  // body is broadcast as kSESTARTNOTIFY once the id is granted.
  if (!programPath.empty()) w.add(absoluteProgramPath(programPath));
  std::string body = wireBody(w.str());
  if (send(kSESYNCCONNECT, body, 0) < 0) return -1;
  Message m;
  do {
    if (receive(handshakeMs, &m) < 0) return -1;
  } while (m.number != kSESYNCCONNECT + kReplyOffset);
  BodyReader in(m.body);
  long long status = 0, number = 0;
  std::string text;
  // The reply must hold a status, a number and a text. A nonzero status makes the number the error
  // code; otherwise the number is the granted id and must be from 1 to 0x7fffffff.
  if (!in.readInt(&status) || !in.readInt(&number) || in.next(&text) != BodyReader::Token::kOk)
    return fail(1107);
  if (status != 0) return fail(static_cast<StatusCode>(number));
  if (number < 1 || number > 0x7fffffffLL) return fail(1107);
  id_ = static_cast<int>(number);
  return broadcast(kSESTARTNOTIFY, body);
}

int ViroDezaduClient::disconnect() {
  if (!connected_) return fail(1001);
  // The goodbye's send result is ignored. The write side is then half-closed and incoming data is
  // drained until the broker closes its end or the 50 ms run out.
  send(kSEDISCONNECT, {}, 0);
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_WR);
    // Give the broker up to 50 ms to take the goodbye (it closes its end) before ours closes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    char sink[4096];
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || pollFor(fd_, static_cast<int>(left.count())) <= 0) break;
      if (::recv(fd_, sink, sizeof sink, 0) <= 0) break;
    }
  }
  closeSocket();
  id_ = 0;
  return 0;
}

int ViroDezaduClient::sendTo(long message, std::string_view body, long receiver) {
  // Receiver 0 is kept for broadcast().
  if (receiver < 1) return fail(1009);
  return send(message, body, static_cast<std::uint32_t>(receiver));
}

int ViroDezaduClient::broadcast(long message, std::string_view body) {
  return send(message, body, 0);
}

// Any failed write closes the socket and fails with 1003, so the connection is gone afterwards.
int ViroDezaduClient::send(long message, std::string_view body, std::uint32_t receiver) {
  if (!connected_) return fail(1001);
  MessageHeader h{static_cast<std::uint32_t>(message), static_cast<std::uint32_t>(body.size()),
                  static_cast<std::uint32_t>(id_), receiver, timeFieldNow()};
  std::uint8_t head[kHeaderSize];
  encodeHeader(h, head);
  // The const_cast exists only because iovec has no const member.
  iovec iov[2] = {{head, kHeaderSize}, {const_cast<char*>(body.data()), body.size()}};
  msghdr msg{};
  msg.msg_iov = iov;
  // An empty body sends the header alone in one iovec.
  msg.msg_iovlen = body.empty() ? 1 : 2;
  std::size_t left = kHeaderSize + body.size();
  while (left > 0) {
    ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closeSocket();
      return fail(1003);
    }
    left -= static_cast<std::size_t>(n);
    // Skip what was written in the iovecs.
    std::size_t done = static_cast<std::size_t>(n);
    // After a partial write the iovecs are advanced past what went out. For example, 25 bytes sent
    // with a 20-byte header and a 100-byte body drops the header iovec and moves the body's start
    // 5 bytes on.
    while (done > 0 && msg.msg_iovlen > 0) {
      std::size_t take = std::min(done, msg.msg_iov[0].iov_len);
      msg.msg_iov[0].iov_base = static_cast<char*>(msg.msg_iov[0].iov_base) + take;
      msg.msg_iov[0].iov_len -= take;
      done -= take;
      if (msg.msg_iov[0].iov_len == 0) {
        ++msg.msg_iov;
        --msg.msg_iovlen;
      }
    }
  }
  return 0;
}

// The header is decoded whenever 20 bytes are buffered, even when the result is false, so callers
// can inspect h.length. The result is true only when the length is within the limit and the whole
// body is buffered.
bool ViroDezaduClient::wholeMessageBuffered(MessageHeader* h) const {
  std::size_t have = end_ - begin_;
  if (have < kHeaderSize) return false;
  *h = decodeHeader(std::span<const std::uint8_t, kHeaderSize>(
      reinterpret_cast<const std::uint8_t*>(buf_.data() + begin_), kHeaderSize));
  return h->length <= maxLength_ && have - kHeaderSize >= h->length;
}

bool ViroDezaduClient::hasBufferedMessage() const {
  MessageHeader h;
  if (wholeMessageBuffered(&h)) return true;
  // The header of a message that is too long is something to act on as well: it is skipped.
  return end_ - begin_ >= kHeaderSize && h.length > maxLength_;
}

void ViroDezaduClient::dropSkipped() {
  // At most what is buffered is dropped now. The rest of skip_ is dropped by later fills as the
  // bytes arrive.
  std::size_t drop = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, end_ - begin_));
  begin_ += drop;
  skip_ -= drop;
  if (begin_ == end_) begin_ = end_ = 0;
}

// A poll error or a closed peer (recv returning 0) closes the socket with 1003. A timeout fails
// with 1005 and keeps the socket. When the buffer is full it is compacted if bytes at the front
// were consumed, otherwise it grows by doubling, to at least 64 KiB. Skipped bytes are dropped
// straight after reading, so they never reach message parsing.
int ViroDezaduClient::fill(int waitMs) {
  int n = pollFor(fd_, waitMs);
  if (n < 0) {
    closeSocket();
    return fail(1003);
  }
  if (n == 0) return fail(1005);
  if (begin_ == end_) begin_ = end_ = 0;
  if (end_ == buf_.size() && begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(std::max<std::size_t>(kReadChunk, buf_.size() * 2));
  ssize_t got;
  do {
    got = ::recv(fd_, buf_.data() + end_, buf_.size() - end_, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    closeSocket();
    return fail(1003);
  }
  end_ += static_cast<std::size_t>(got);
  dropSkipped();
  return 0;
}

int ViroDezaduClient::receive(int timeoutMs, Message* out) {
  if (!connected_) return fail(1001);
  MessageHeader h;
  while (!wholeMessageBuffered(&h)) {
    std::size_t have = end_ - begin_;
    // skip_ being 0 ensures an oversized header is acted on only once. For example, a 20 MiB
    // length against a 16 MiB limit removes the header and sets skip_ to 20971520.
    if (skip_ == 0 && have >= kHeaderSize && h.length > maxLength_) {
      // Refused instead of allocated: its bytes are dropped as they come, and the stream stays
      // in step for the next message.
      std::fprintf(stderr, "Message %u from %u skipped: %u bytes exceed the limit of %u bytes\n",
                   h.message, h.sender, h.length, maxLength_);
      begin_ += kHeaderSize;
      skip_ = h.length;
      dropSkipped();
      continue;
    }
    // Bytes of a message already in (or being skipped): the rest may take a while.
    int wait = timeoutMs;
    // For example, a 100 ms timeout with half a message buffered waits 2000 ms. A negative timeout
    // stays unlimited.
    if (have > 0 || skip_ > 0) wait = timeoutMs < 0 ? -1 : std::max(timeoutMs, kMinRestWaitMs);
    if (fill(wait) < 0) {
      // A message cut off half way leaves the stream unusable.
      if (lastError_ == 1005 && (end_ > begin_ || skip_ > 0)) closeSocket();
      return -1;
    }
  }
  out->number = h.message;
  out->sender = h.sender;
  out->receiver = h.receiver;
  out->time = h.time;
  // The body is copied out as raw bytes, including any NUL it carries.
  out->body.assign(buf_.data() + begin_ + kHeaderSize, h.length);
  begin_ += kHeaderSize + h.length;
  // Offsets return to zero once the buffer is empty, so the next fill writes from the start.
  if (begin_ == end_) begin_ = end_ = 0;
  return 0;
}

}  // namespace krv
