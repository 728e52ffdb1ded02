/*
 * Runs the message broker. It accepts tools on a per-process Unix socket and, optionally, on a TCP
 * port guarded by a random token file. One poll loop reads framed messages, each a header followed
 * by a body. It routes addressed messages, fans broadcasts out to every connected tool, answers
 * its own requests and starts tools as child processes. Each Client has an input buffer sized to
 * its unfinished message and an output queue; pendingBytes_ totals the input buffers and is kept
 * below maxPending. A client gets its id in byId_ by handshaking, and drop notifies the others
 * before removeClosed frees it. open must succeed before run.
 */
#include "Broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/ShellQuote.h"
#include "app/StatusCodes.h"
#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"
#include "comm/ToolTypes.h"

namespace krv {
namespace {
// The smallest buffer each read asks for; it is also the minimum amount already sent before
// writeTo compacts a lagging queue.
constexpr std::size_t kReadChunk = 64 * 1024;
// Above this a drained output queue gives its memory back instead of keeping it for later.
constexpr std::size_t kKeptOutput = 1024 * 1024;
constexpr const char* kHandshakeText = "virodezadu";
constexpr std::size_t kTokenBytes = 16;  // sent as hex plus a newline
// 16 random bytes make 32 hex characters plus a newline: the 33-byte line a TCP client must send
// before anything else.
constexpr std::size_t kTokenLine = 2 * kTokenBytes + 1;
// How long a dropped client may take to read its last words (a 1017 notice).
constexpr auto kLastWords = std::chrono::seconds(2);
// The write end of the self-pipe; it is global because the signal handler has no Broker, and -1
// means there is no pipe.
int gSignalWrite = -1;

// The handler only writes the signal number as one byte for the poll loop to read, and it restores
// errno so the interrupted code sees its own value.
void onSignal(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  if (gSignalWrite >= 0) (void)!::write(gSignalWrite, &b, 1);
  errno = saved;
}

std::string sysError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }
}  // namespace

Broker::Broker(BrokerOptions options) : opt_(std::move(options)) {}

Broker::~Broker() {
  for (auto& [fd, c] : clients_) ::close(fd);
  if (unixFd_ >= 0) ::close(unixFd_);
  if (tcpFd_ >= 0) ::close(tcpFd_);
  if (spareFd_ >= 0) ::close(spareFd_);
  if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
  if (!tokenPath_.empty()) ::unlink(tokenPath_.c_str());
  for (int fd : signalPipe_)
    if (fd >= 0) ::close(fd);
  gSignalWrite = -1;
}

void Broker::log(std::string_view text) const {
  if (!opt_.verbose) return;
  std::fprintf(stderr, "virodezadu: %.*s\n", static_cast<int>(text.size()), text.data());
}

void Broker::warn(std::string_view text) const {
  std::fprintf(stderr, "virodezadu: %.*s\n", static_cast<int>(text.size()), text.data());
}

bool Broker::bindUnix(std::string* err) {
  sockaddr_un un{};
  un.sun_family = AF_UNIX;
  // Copied without a terminator: un{} zeroed sun_path, and open has already checked that the path
  // is shorter than sun_path.
  socketPath_.copy(un.sun_path, socketPath_.size());
  for (int attempt = 0;; ++attempt) {
    // With umask 077 during bind, the socket file is created readable and writable by its owner
    // only; the old mask is restored right after.
    mode_t old = ::umask(077);
    int rc = ::bind(unixFd_, reinterpret_cast<sockaddr*>(&un), sizeof un);
    ::umask(old);
    if (rc == 0) return true;
    // Only one retry: a second EADDRINUSE, or any other error, ends the loop with the errno text.
    if (errno != EADDRINUSE || attempt > 0) break;
    // A file of our name: a socket of ours that nobody answers is left from a broker that
    // crashed with our pid, and goes; anything else is not ours to remove.
    struct stat st {};
    // If the file vanished between bind and lstat, the loop simply tries bind again.
    if (::lstat(socketPath_.c_str(), &st) != 0) continue;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
      *err = socketPath_ +
             (S_ISSOCK(st.st_mode) ? ": a socket of user " + std::to_string(st.st_uid)
                                   : std::string(": not a socket")) +
             " is in the way; not removed. Set krvtmp to a directory of your own.";
      return false;
    }
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool answered =
        probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&un), sizeof un) == 0;
    // Only ECONNREFUSED shows that no process listens there; a successful connect or any other
    // error counts as a running owner.
    bool refused = !answered && errno == ECONNREFUSED;
    if (probe >= 0) ::close(probe);
    if (!refused) {
      *err = socketPath_ + ": in use by a running process";
      return false;
    }
    log("removing the stale socket " + socketPath_);
    ::unlink(socketPath_.c_str());
  }
  *err = sysError(socketPath_.c_str());
  return false;
}

bool Broker::writeToken(std::string* err) {
  unsigned char raw[kTokenBytes];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked, so the loop continues until all 16 are filled;
  // EINTR is retried.
  while (got < sizeof raw) {
    ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = sysError("getrandom");
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  token_.clear();
  // Each byte becomes two hex digits, high half first: 0x3c becomes "3c".
  for (unsigned char b : raw) {
    token_.push_back(kHex[b >> 4]);
    token_.push_back(kHex[b & 15]);
  }
  // Named after the port, so that a client that knows only the port finds it.
  std::string path = opt_.socketDir + "/.krvtcp" + std::to_string(tcpPort_);
  int fd = -1;
  // O_EXCL makes creation fail on an existing file; an own regular file is unlinked and creation
  // tried once more, while anything else is refused.
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) break;
    // We hold the port now, so an own file of its name was left by a broker that is gone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
      *err = path + ": not our file; not removed. Set krvtmp to a directory of your own.";
      return false;
    }
    ::unlink(path.c_str());
  }
  if (fd < 0) {
    *err = sysError(path.c_str());
    return false;
  }
  std::string line = token_ + "\n";
  // fchmod sets mode 0600 whatever the umask did to the open mode.
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  // Set even on failure, so the destructor unlinks whatever was created.
  tokenPath_ = path;
  if (!ok) {
    *err = sysError(path.c_str());
    return false;
  }
  return true;
}

bool Broker::open(std::string* err) {
  // The self-pipe is non-blocking, so the handler never blocks and reapChildren's drain loop stops
  // when the pipe is empty.
  if (::pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    *err = sysError("pipe");
    return false;
  }
  gSignalWrite = signalPipe_[1];
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  // SIGCHLD goes through the same pipe, so the loop wakes to reap started tools.
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::sigaction(sig, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  // A reserved descriptor: when descriptors run out, accept closes it to take a waiting connection
  // and refuse it at once.
  spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  // One socket per broker process; with socketDir "/tmp" and pid 4242 it is "/tmp/.krv4242".
  socketPath_ = opt_.socketDir + "/.krv" + std::to_string(::getpid());
  // The path must leave room for the terminating NUL inside sun_path.
  if (socketPath_.size() >= sizeof(sockaddr_un::sun_path)) {
    *err = socketPath_ + ": path too long for a socket";
    socketPath_.clear();
    return false;
  }
  unixFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (unixFd_ < 0) {
    *err = sysError("socket");
    socketPath_.clear();
    return false;
  }
  if (!bindUnix(err)) {
    socketPath_.clear();  // not ours to remove
    return false;
  }
  if (::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(unixFd_, 128) != 0) {
    *err = sysError(socketPath_.c_str());
    return false;
  }
  // A negative port means Unix socket only: no TCP listener and no token file.
  if (opt_.port < 0) return true;

  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(static_cast<std::uint16_t>(opt_.port));
  if (::inet_pton(AF_INET, opt_.host.c_str(), &in.sin_addr) != 1) {
    *err = opt_.host + ": not an IPv4 address";
    return false;
  }
  tcpFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int one = 1;
  if (tcpFd_ >= 0) ::setsockopt(tcpFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // With port 0 the kernel picks the port; getsockname reads the real one, so the token file is
  // named after it.
  socklen_t len = sizeof in;
  if (tcpFd_ < 0 || ::bind(tcpFd_, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0 ||
      ::listen(tcpFd_, 128) != 0 ||
      ::getsockname(tcpFd_, reinterpret_cast<sockaddr*>(&in), &len) != 0) {
    *err = sysError("TCP port");
    return false;
  }
  tcpPort_ = ntohs(in.sin_port);
  // Anyone on the machine can reach the port: only who can read the token file gets in.
  if (!writeToken(err)) return false;
  // Tools the broker starts find it through these.
  ::setenv("POSTPID", std::to_string(::getpid()).c_str(), 1);
  return true;
}

int Broker::run() {
  ::setenv("POSTPID", std::to_string(::getpid()).c_str(), 1);
  ::setenv("krvtmp", opt_.socketDir.c_str(), 1);
  ::unsetenv("POSTPORT");
  std::vector<pollfd> fds;
  std::vector<Client*> owners;
  while (!stop_) {
    fds.clear();
    owners.clear();
    // While descriptors are short and no spare is left, new connections wait in the backlog.
    short listenEv = Clock::now() < acceptPausedUntil_ ? 0 : POLLIN;
    // fds[0] is the signal pipe and fds[1] the Unix socket, with fds[2] the TCP socket when
    // present; clients follow from firstClient, in the same order as owners.
    fds.push_back({signalPipe_[0], POLLIN, 0});
    fds.push_back({unixFd_, listenEv, 0});
    if (tcpFd_ >= 0) fds.push_back({tcpFd_, listenEv, 0});
    std::size_t firstClient = fds.size();
    for (auto& [fd, c] : clients_) {
      // A closing client is no longer read; it is only polled to write out its last words.
      short ev = c->closing ? 0 : POLLIN;
      if (c->out.size() > c->outBegin) ev |= POLLOUT;
      fds.push_back({fd, ev, 0});
      owners.push_back(c.get());
    }
    if (::poll(fds.data(), fds.size(), pollTimeout()) < 0) {
      if (errno == EINTR) continue;
      std::perror("virodezadu: poll");
      return 1;
    }
    // Any byte in the pipe means a signal arrived, so the pipe is drained and children are reaped.
    if (fds[0].revents) reapChildren();
    for (std::size_t i = firstClient; i < fds.size(); ++i) {
      Client& c = *owners[i - firstClient];
      if (c.closing && (fds[i].revents & (POLLHUP | POLLERR))) {
        releaseOutput(c);  // the peer is gone: its last words have nobody to read them
        continue;
      }
      if (fds[i].revents & POLLOUT) writeTo(c);
      // Hang-up and error also go to readFrom, whose recv returns 0 or an error and drops the
      // client.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(c);
    }
    // expire runs before removeClosed, so a client whose last-words deadline passed loses its
    // output and is closed in the same round.
    expire();
    removeClosed();
    // New connections come last, so the descriptors of clients that left in this round are
    // free for them.
    if (fds[1].revents) accept(unixFd_, true);
    if (tcpFd_ >= 0 && fds[2].revents) accept(tcpFd_, false);
  }
  return 0;
}

// Returns the time to the earliest deadline: the end of an accept pause, a closing client's last
// words, or a pending handshake. It is -1 when there is none, and one millisecond is added so poll
// does not wake just short of the deadline. A deadline 1.4 ms away gives 2, and the wait is capped
// at 60 seconds.
int Broker::pollTimeout() const {
  Clock::time_point now = Clock::now();
  Clock::time_point next = Clock::time_point::max();
  if (acceptPausedUntil_ > now) next = acceptPausedUntil_;
  for (auto& [fd, c] : clients_)
    if ((c->closing || (!c->connected && opt_.handshakeSeconds > 0)) && c->deadline < next)
      next = c->deadline;
  if (next == Clock::time_point::max()) return -1;
  if (next <= now) return 0;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
  return static_cast<int>(std::min<long long>(ms, 60000));
}

void Broker::expire() {
  Clock::time_point now = Clock::now();
  for (auto& [fd, c] : clients_) {
    if (now < c->deadline) continue;
    if (c->closing) {
      releaseOutput(*c);  // the last words were not taken in time
    } else if (!c->connected && opt_.handshakeSeconds > 0) {
      drop(*c, "no handshake in time");
    }
  }
}

// SIGTERM, SIGINT and SIGHUP end the loop through stop_. Every child that has exited is reaped
// without waiting and leaves starting_, so it no longer counts against its type's instance limit.
void Broker::reapChildren() {
  unsigned char buf[64];
  ssize_t n;
  while ((n = ::read(signalPipe_[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == SIGTERM || buf[i] == SIGINT || buf[i] == SIGHUP) stop_ = true;
    }
  }
  int ws = 0;
  pid_t pid;
  while ((pid = ::waitpid(-1, &ws, WNOHANG)) > 0) starting_.erase(pid);
}

void Broker::accept(int listenFd, bool local) {
  for (;;) {
    // Accepts until the backlog is empty; EAGAIN, like any error other than running out of
    // descriptors, ends the round.
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EMFILE && errno != ENFILE) return;
      if (!outOfDescriptors_)
        warn("out of file descriptors: new connections are closed until some end");
      outOfDescriptors_ = true;
      // Clients that left a moment ago give their descriptors back once the next round has
      // seen them go: wait for that round before turning anyone away.
      if (!refuseNext_) {
        refuseNext_ = true;
        acceptPausedUntil_ = Clock::now() + std::chrono::milliseconds(50);
        return;
      }
      refuseNext_ = false;
      // Accept with the spare descriptor and close at once: the client learns now, instead of
      // waiting in the backlog while poll reports the listening socket ready for ever.
      if (spareFd_ >= 0) {
        ::close(spareFd_);
        int doomed = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (doomed >= 0) ::close(doomed);
        spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // The loop goes on only when both the refused accept and the reopening of the spare
        // worked; otherwise accepting pauses for 200 ms.
        if (doomed >= 0 && spareFd_ >= 0) continue;
      }
      acceptPausedUntil_ = Clock::now() + std::chrono::milliseconds(200);
      return;
    }
    if (outOfDescriptors_) warn("accepting connections again");
    outOfDescriptors_ = false;
    refuseNext_ = false;
    if (spareFd_ < 0) spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    auto c = std::make_unique<Client>();
    c->fd = fd;
    // The handshake deadline is enforced only when handshakeSeconds is positive.
    c->deadline = Clock::now() + std::chrono::seconds(opt_.handshakeSeconds);
    if (local) {
      ucred cred{};
      socklen_t len = sizeof cred;
      // Only the user who runs the broker may talk to it.
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
        log("refused a connection from another user");
        ::close(fd);
        continue;
      }
      // The peer's pid is kept so that grantId can offer it as the tool's id.
      c->peerPid = cred.pid;
    } else {
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // A TCP client must send the token line before its first message.
      c->needToken = true;
    }
    clients_[fd] = std::move(c);
  }
}

// Makes the buffer hold at least want bytes from offset 0. If the capacity suffices, the held
// bytes are moved to the front; otherwise a buffer of exactly want bytes replaces it.
// pendingBytes_ grows by the difference, so a first read with want 65536 adds 65536.
void Broker::reserveInput(Client& c, std::size_t want) {
  std::size_t live = c.inEnd - c.inBegin;
  if (c.inCap >= want && c.in) {
    std::memmove(c.in.get(), c.in.get() + c.inBegin, live);
  } else {
    // Exactly what the message needs: doubling would hold twice a large message.
    auto bigger = std::make_unique_for_overwrite<char[]>(want);
    if (live > 0) std::memcpy(bigger.get(), c.in.get() + c.inBegin, live);
    pendingBytes_ += want - c.inCap;
    c.in = std::move(bigger);
    c.inCap = want;
  }
  c.inBegin = 0;
  c.inEnd = live;
}

// Gives the whole capacity back to pendingBytes_ and clears the stamp, so boundPending no longer
// considers this client.
void Broker::releaseInput(Client& c) {
  pendingBytes_ -= c.inCap;
  c.in.reset();
  c.inCap = c.inBegin = c.inEnd = 0;
  c.unfinishedSince = 0;
}

void Broker::releaseOutput(Client& c) {
  // Swapping with an empty string frees the memory, which clear would keep.
  std::string().swap(c.out);
  c.outBegin = 0;
}

// Each pass drops the client with the oldest unfinished message, the smallest unfinishedSince;
// drop releases its input, so pendingBytes_ falls. The loop stops when no client holds input.
void Broker::boundPending() {
  // Clients that each send all but the end of a large message must not add up without limit.
  while (pendingBytes_ > opt_.maxPending) {
    Client* oldest = nullptr;
    for (auto& [fd, c] : clients_)
      if (!c->closing && c->inCap > 0 && (!oldest || c->unfinishedSince < oldest->unfinishedSince))
        oldest = c.get();
    if (!oldest) return;
    drop(*oldest, "unfinished messages over the limit");
  }
}

// Returns false without dropping while fewer than 33 bytes are held. All 32 characters are
// compared and the differences ORed together, so the time taken does not show where a mismatch
// lies; the 33rd byte must be a newline.
bool Broker::checkToken(Client& c) {
  if (c.inEnd - c.inBegin < kTokenLine) return false;
  std::string_view got(c.in.get() + c.inBegin, kTokenLine);
  unsigned char diff = got.back() == '\n' ? 0 : 1;
  for (std::size_t i = 0; i < token_.size(); ++i)
    diff |= static_cast<unsigned char>(got[i] ^ token_[i]);
  if (diff != 0) {
    drop(c, "wrong token");
    return false;
  }
  c.inBegin += kTokenLine;
  c.needToken = false;
  return true;
}

void Broker::readFrom(Client& c) {
  if (c.closing) return;
  std::size_t want = kReadChunk;
  // Once a header is in, want grows to the whole message: a header announcing a 200000-byte body
  // makes want kHeaderSize + 200000, so one buffer holds it.
  if (!c.needToken && c.inEnd - c.inBegin >= kHeaderSize) {
    // What is held is the start of one message whose length was accepted already.
    MessageHeader h = decodeHeader(std::span<const std::uint8_t, kHeaderSize>(
        reinterpret_cast<const std::uint8_t*>(c.in.get() + c.inBegin), kHeaderSize));
    want = std::max(want, kHeaderSize + static_cast<std::size_t>(h.length));
  }
  bool wasEmpty = c.inEnd == c.inBegin;
  // Reallocates or compacts when the space from inBegin is short of want, or when the buffer is
  // full.
  if (c.inCap - c.inBegin < want || c.inEnd == c.inCap) reserveInput(c, want);
  ssize_t n = ::recv(c.fd, c.in.get() + c.inEnd, c.inCap - c.inEnd, 0);
  if (n <= 0) {
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // A buffer allocated for this read received nothing, so it is freed rather than counted as
      // pending.
      if (wasEmpty) releaseInput(c);
      return;
    }
    drop(c, n == 0 ? "closed" : std::strerror(errno));
    return;
  }
  // Stamped when bytes start being held; a higher number means a younger unfinished message.
  if (wasEmpty) c.unfinishedSince = ++unfinishedSeq_;
  c.inEnd += static_cast<std::size_t>(n);
  if (c.needToken && !checkToken(c)) {
    // A partial token line still holds memory, so it counts against the limit too.
    if (!c.closing) boundPending();
    return;
  }
  bool handled = false;
  while (!c.closing && c.inEnd - c.inBegin >= kHeaderSize) {
    MessageHeader h = decodeHeader(std::span<const std::uint8_t, kHeaderSize>(
        reinterpret_cast<const std::uint8_t*>(c.in.get() + c.inBegin), kHeaderSize));
    // The length is checked before the body arrives, so an oversized message is never buffered;
    // the sender gets a 1017 notice as its last words.
    if (h.length > opt_.maxMessage) {
      opFailed(c, h.message, 1017, h.receiver);
      drop(c, "message too large", true);
      return;
    }
    // The body is not complete yet; the loop waits for more bytes.
    if (c.inEnd - c.inBegin - kHeaderSize < h.length) break;
    std::string_view body(c.in.get() + c.inBegin + kHeaderSize, h.length);
    // inBegin moves past the message before handle, because handle may queue replies or drop this
    // client.
    c.inBegin += kHeaderSize + h.length;
    handle(c, h, body);
    handled = true;
  }
  if (c.closing) return;
  // Memory is held only for what is unfinished.
  if (c.inBegin == c.inEnd) {
    releaseInput(c);
  } else {
    // The rest held is a new unfinished message, so it gets a fresh, younger stamp.
    if (handled) c.unfinishedSince = ++unfinishedSeq_;
    boundPending();
  }
}

// Sends until the socket would block. A fully drained queue keeps its memory only up to
// kKeptOutput; a partly sent one is compacted below.
void Broker::writeTo(Client& c) {
  while (c.out.size() > c.outBegin) {
    ssize_t n = ::send(c.fd, c.out.data() + c.outBegin, c.out.size() - c.outBegin, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) break;
      releaseOutput(c);
      drop(c, std::strerror(errno));
      return;
    }
    c.outBegin += static_cast<std::size_t>(n);
  }
  if (c.outBegin == c.out.size()) {
    if (c.out.capacity() > kKeptOutput) {
      releaseOutput(c);
    } else {
      c.out.clear();
      c.outBegin = 0;
    }
  } else if (c.outBegin >= kReadChunk && c.outBegin * 2 >= c.out.size()) {
    // A reader that never quite catches up must not make the queue grow by all it was sent.
    c.out.erase(0, c.outBegin);
    c.outBegin = 0;
    if (c.out.capacity() > kKeptOutput && c.out.capacity() > 4 * c.out.size())
      c.out.shrink_to_fit();
  }
}

void Broker::queueRaw(Client& c, const MessageHeader& h, std::string_view body) {
  if (c.closing) return;
  std::size_t pending = c.out.size() - c.outBegin;
  // The limit is maxQueue plus maxMessage, so one message of the largest size still fits on top of
  // a queue at maxQueue.
  if (pending + kHeaderSize + body.size() > opt_.maxQueue + opt_.maxMessage) {
    // A client that does not read must not hold up the others or our memory.
    drop(c, "output queue full");
    return;
  }
  std::uint8_t head[kHeaderSize];
  encodeHeader(h, head);
  c.out.append(reinterpret_cast<const char*>(head), kHeaderSize);
  c.out.append(body);
  if (pending == 0) writeTo(c);  // most messages leave at once, without another poll round
}

void Broker::queue(Client& c, std::uint32_t message, std::uint32_t sender, std::uint32_t receiver,
                   std::string_view body) {
  // The length field is filled from the body size, and the time field with the current time.
  queueRaw(c,
           MessageHeader{message, static_cast<std::uint32_t>(body.size()), sender, receiver,
                         timeFieldNow()},
           body);
}

// Replies are NUL-terminated and sent from sender 0, the broker, to the client's id, with the
// request number plus kReplyOffset.
void Broker::reply(Client& c, std::uint32_t request, std::string_view text) {
  std::string body(text);
  body.push_back('\0');
  queue(c, request + kReplyOffset, 0, static_cast<std::uint32_t>(c.id), body);
}

void Broker::opFailed(Client& c, std::uint32_t message, int code, std::uint32_t receiver) {
  char body[256];
  // The body has five lines: the failed message number, 0, the status code, the receiver and the
  // status text; n + 1 includes the NUL that snprintf wrote.
  int n = std::snprintf(body, sizeof body, "%u\n0\n%d\n%u\n%s", message, code, receiver,
                        statusText(static_cast<StatusCode>(code)).c_str());
  queue(c, kSEOPFAILED, 0, static_cast<std::uint32_t>(c.id),
        std::string_view(body, static_cast<std::size_t>(n) + 1));
}

void Broker::fanOut(const Client* except, const MessageHeader& h, std::string_view body) {
  // Collect first: queueing may drop a client and change the map.
  std::vector<Client*> targets;
  for (auto& [fd, c] : clients_)
    if (c.get() != except && c->connected && !c->closing) targets.push_back(c.get());
  for (Client* t : targets) queueRaw(*t, h, body);
}

// Repeated calls do nothing once closing is set. With lastWords the queued output is kept for up
// to two seconds; otherwise it is discarded at once.
void Broker::drop(Client& c, std::string_view why, bool lastWords) {
  if (c.closing) return;
  c.closing = true;
  log("dropping client " + std::to_string(c.id) + ": " + std::string(why));
  // The socket and the buffers go at once (in removeClosed), not when the peer gets round to it.
  releaseInput(c);
  if (lastWords) {
    c.deadline = Clock::now() + kLastWords;
  } else {
    releaseOutput(c);
  }
  // Only a client that finished its handshake is announced: an SESTOPNOTIFY carrying its type and
  // id, sent from its id to every other connected tool.
  if (!c.connected) return;
  byId_.erase(c.id);
  c.connected = false;
  std::string body = BodyWriter().add(c.type).add(c.id).str();
  body.push_back('\0');
  MessageHeader h{kSESTOPNOTIFY, static_cast<std::uint32_t>(body.size()),
                  static_cast<std::uint32_t>(c.id), 0, timeFieldNow()};
  fanOut(&c, h, body);
}

void Broker::removeClosed() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    Client& c = *it->second;
    // A closing client keeps its socket until its last words (a 1017 notice) are out.
    if (c.closing && c.out.size() == c.outBegin) {
      ::close(c.fd);
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

// The peer's pid is the preferred id when no connected tool holds it; otherwise the first free id
// from nextId_ upward is used.
int Broker::grantId(const Client& c) const {
  if (c.peerPid > 0 && !byId_.count(c.peerPid)) return c.peerPid;
  int id = nextId_;
  while (byId_.count(id)) ++id;
  return id;
}

// Counts the connected tools of the given type.
int Broker::instancesOf(int type) const {
  int n = 0;
  for (auto& [id, c] : byId_)
    if (c->type == type) ++n;
  return n;
}

// The first message must be SESYNCCONNECT; anything else gets a 1010 failure, and the client stays
// unconnected and may try again.
void Broker::handshake(Client& c, const MessageHeader& h, std::string_view body) {
  if (h.message != kSESYNCCONNECT) {
    opFailed(c, h.message, 1010, h.receiver);
    return;
  }
  BodyReader in(body);
  long long type = 0;
  // The type must fit a non-negative int; the reply then has status 1, code 1100 and the handshake
  // text.
  if (!in.readInt(&type) || type < 0 || type > 0x7fffffffLL) {
    reply(c, h.message, BodyWriter().add(1).add(1100).add(kHandshakeText).str());
    return;
  }
  int max = opt_.tools.maxInstances(static_cast<int>(type));
  // A maximum of 0 or less means no limit.
  if (max > 0 && instancesOf(static_cast<int>(type)) >= max) {
    reply(c, h.message, BodyWriter().add(1).add(1011).add(kHandshakeText).str());
    return;
  }
  // nextId_ advances only for clients without a peer pid, such as TCP clients.
  nextId_ += c.peerPid > 0 ? 0 : 1;
  c.id = grantId(c);
  c.type = static_cast<int>(type);
  c.connected = true;
  byId_[c.id] = &c;
  // A started tool that connects no longer counts as a pending start.
  if (c.peerPid > 0) starting_.erase(c.peerPid);
  reply(c, h.message, BodyWriter().add(0).add(c.id).add(kHandshakeText).str());
  log("connected " + std::to_string(c.id) + " as " + toolTypeNames().name(c.type));
}

void Broker::handle(Client& c, const MessageHeader& in, std::string_view body) {
  if (!c.connected) {
    handshake(c, in, body);
    return;
  }
  MessageHeader h = in;
  h.sender = static_cast<std::uint32_t>(c.id);  // a tool cannot speak for another
  if (h.message == kSEDISCONNECT) {
    drop(c, "disconnected");
    return;
  }
  // An addressed message goes on unchanged except for the sender; an unknown or closing receiver
  // gets the sender a 1009 failure.
  if (h.receiver != 0) {
    auto it = byId_.find(static_cast<int>(h.receiver));
    if (it == byId_.end() || it->second->closing) {
      opFailed(c, h.message, 1009, h.receiver);
      return;
    }
    queueRaw(*it->second, h, body);
    return;
  }
  // Requests numbered in the thousands and addressed to 0 are answered by the broker itself.
  if (h.message / 1000 == 1 && messageClass(h.message) == MessageClass::kRequest) {
    serve(c, h, body);
    return;
  }
  if (messageClass(h.message) == MessageClass::kReply) return;  // a reply to the broker itself
  fanOut(&c, h, body);
}

// A parameter that fails to parse leaves the switch by break and gets the reply "Bad parameters".
void Broker::serve(Client& c, const MessageHeader& h, std::string_view body) {
  BodyReader in(body);
  long long arg = 0;
  switch (h.message) {
    case kSESTART:
    case kSESTARTARG:
      startTool(c, h, body);
      return;
    case kSEGETTOOLPID: {
      if (!in.readInt(&arg)) break;
      std::vector<std::string> ids;
      for (auto& [id, t] : byId_)
        if (t->type == arg) ids.push_back(std::to_string(id));
      reply(c, h.message, BodyWriter().add(0).addList(ids).str());
      return;
    }
    case kSEGETNOOFSUBSCRIBERS:
      // Every connected tool receives every notification.
      if (!in.readInt(&arg)) break;
      // The count leaves out the asking tool.
      reply(c, h.message, BodyWriter().add(0).add(static_cast<long long>(byId_.size()) - 1).str());
      return;
    case kSEGETTOOLTYPE: {
      if (!in.readInt(&arg)) break;
      auto it = byId_.find(static_cast<int>(arg));
      if (it == byId_.end()) {
        reply(c, h.message, replyBody(ReplyStatus::kFailure, statusText(1009)));
        return;
      }
      reply(c, h.message, BodyWriter().add(0).add(it->second->type).str());
      return;
    }
    default:
      reply(c, h.message, replyBody(ReplyStatus::kFailure, "ViroDezadu - Service not supported"));
      return;
  }
  reply(c, h.message, replyBody(ReplyStatus::kFailure, "Bad parameters"));
}

void Broker::startTool(Client& c, const MessageHeader& h, std::string_view body) {
  BodyReader in(body);
  long long type = 0;
  std::string text;
  // The tool type comes first, then one start-text token; an unterminated token is refused.
  if (!in.readInt(&type) || in.next(&text) == BodyReader::Token::kUnterminated) {
    reply(c, h.message, replyBody(ReplyStatus::kFailure, "Bad parameters"));
    return;
  }
  const ToolEntry* e = opt_.tools.find(static_cast<int>(type));
  if (!e) {
    reply(c, h.message, replyBody(ReplyStatus::kFailure, statusText(1103)));
    return;
  }
  int pending = 0;
  for (auto& [pid, t] : starting_)
    if (t == type) ++pending;
  // Children started but not yet connected count too, so quick repeated starts cannot exceed the
  // maximum.
  if (e->maxInstances > 0 && instancesOf(static_cast<int>(type)) + pending >= e->maxInstances) {
    reply(c, h.message, replyBody(ReplyStatus::kFailure, statusText(1011)));
    return;
  }
  // The start text is one shell word, whatever it holds.
  std::string line = "exec " + e->command;
  // shellQuote keeps the start text one shell word; " -nographics " reaches the tool as a single
  // argument.
  if (!text.empty()) line += " " + shellQuote(text);
  pid_t pid = ::fork();
  if (pid < 0) {
    reply(c, h.message, replyBody(ReplyStatus::kFailure, statusText(1106)));
    return;
  }
  // In the child, SIGPIPE goes back to default because an ignored disposition survives exec;
  // status 127 means execv failed.
  if (pid == 0) {
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    ::signal(SIGPIPE, SIG_DFL);
    ::execv("/bin/sh", const_cast<char**>(argv));
    ::_exit(127);
  }
  // Recorded until the tool connects or reapChildren sees it exit.
  starting_[pid] = static_cast<int>(type);
  log("started " + std::to_string(pid) + ": " + line);
  // The reply carries the child's pid, which is also the id the tool will most likely get when it
  // connects.
  reply(c, h.message, BodyWriter().add(0).add(static_cast<long long>(pid)).str());
}

}  // namespace krv
