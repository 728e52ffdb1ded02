// End to end: the broker under hostile or faulty peers (tools that exit at once, clients that do
// not read or never finish, descriptor exhaustion, stale files, TCP without the secret). Each
// test runs its own broker in its own socket directory; memory is read from /proc.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Process.h"
#include "comm/MessageCatalog.h"
#include "comm/MessageHeader.h"
#include "comm/ViroDezaduClient.h"
#include "support/TestFiles.h"

namespace krv {
namespace {
using test::binary;
using test::kResidentSizeTellsMemory;
using test::Process;
using test::rssKiB;

// One mebibyte, used to size the broker's queue, message and pending limits and the test bodies.
constexpr std::size_t kMiB = 1024 * 1024;

// A peer that speaks the wire format by hand, so that it can stop anywhere in a message.
class RawPeer {
 public:
  // The destructor closes the socket only if a connect call created one, so a peer that never
  // connected closes nothing.
  ~RawPeer() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Copies at most sizeof sun_path - 1 bytes of the path, so the zeroed struct keeps a terminating
  // NUL. The full struct size is passed to connect. Returns true only when connect succeeds.
  bool connectUnix(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    path.copy(un.sun_path, sizeof un.sun_path - 1);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&un), sizeof un) == 0;
  }
  // Always dials the loopback address. The port is converted to network byte order, so callers
  // pass it as announced by the broker.
  bool connectTcp(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<std::uint16_t>(port));
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
  }
  // Loops until every byte is sent, since send may take only part of the buffer. MSG_NOSIGNAL
  // makes a write to a connection the broker has closed return an error rather than raise SIGPIPE
  // in the test. A zero or negative result ends the loop with false.
  bool write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Builds one encoded header of kHeaderSize bytes carrying the message number, the declared body
  // length and the receiver. The remaining fields are zero. The length is only declared, so
  // callers may send fewer body bytes than it promises.
  static std::string header(std::uint32_t message, std::uint32_t length,
                            std::uint32_t receiver = 0) {
    std::uint8_t head[kHeaderSize];
    encodeHeader(MessageHeader{message, length, 0, receiver, 0}, head);
    return std::string(reinterpret_cast<const char*>(head), kHeaderSize);
  }
  // Sends the same type number, 2000, that the library clients pass to connect. Header and body go
  // out in one write.
  bool sendHandshake() {
    std::string body = wireBody("2000");
    return write(header(kSESYNCCONNECT, static_cast<std::uint32_t>(body.size())) + body);
  }
  // The next whole message's number and body; false on end of stream or after ms.
  bool readMessage(std::uint32_t* number, std::string* body, int ms = 15000) {
    std::string head;
    // The ms limit applies to each wait for more bytes, not to the whole message.
    if (!readExactly(kHeaderSize, &head, ms)) return false;
    MessageHeader h = decodeHeader(std::span<const std::uint8_t, kHeaderSize>(
        reinterpret_cast<const std::uint8_t*>(head.data()), kHeaderSize));
    *number = h.message;
    // The body length comes from the header just read. A length of zero returns true with an empty
    // body.
    return readExactly(h.length, body, ms);
  }
  // True when the broker closed the connection within ms (anything still queued is skipped).
  bool closedWithin(int ms) {
    char buf[65536];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) return false;
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
    }
  }
  int fd() const { return fd_; }

 private:
  // Never asks recv for more than the bytes still missing, so the bytes of the next message stay
  // in the socket. On timeout, end of stream or error it returns false, and out keeps the partial
  // bytes.
  bool readExactly(std::size_t n, std::string* out, int ms) {
    out->clear();
    char buf[65536];
    while (out->size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) return false;
      ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out->size()), 0);
      if (got <= 0) return false;
      out->append(buf, static_cast<std::size_t>(got));
    }
    return true;
  }
  int fd_ = -1;
};

// Counts the entries under /proc/<pid>/fd, which is one per open descriptor of that process.
// std::filesystem::directory_iterator throws if the directory cannot be read.
long openDescriptors(long pid) {
  long n = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// Tests that stop the broker themselves reset broker_, so TearDown neither signals nor waits
// twice.
class BrokerHardening : public ::testing::Test {
 protected:
  // Sends SIGTERM to a broker still running and expects a clean exit status of 0.
  void TearDown() override {
    if (broker_) {
      broker_->signal(SIGTERM);
      EXPECT_EQ(broker_->wait(), 0);
    }
  }
  // argvPrefix runs before the broker (a shell that lowers a limit, say) and must exec it.
  void startBroker(std::vector<std::string> options = {}, const std::string& config = {},
                   std::vector<std::string> argvPrefix = {}) {
    std::vector<std::string> argv = argvPrefix;
    argv.push_back(binary("virodezadu"));
    if (!config.empty()) {
      test::writeText(dir_ + "/tools.cfg", config);
      argv.insert(argv.end(), {"-config", dir_ + "/tools.cfg"});
    }
    argv.insert(argv.end(), options.begin(), options.end());
    broker_ = std::make_unique<Process>();
    ASSERT_TRUE(broker_->start(argv));
    std::string line;
    ASSERT_TRUE(broker_->waitForLine("virodezadu ", &line)) << broker_->readStderr(100);
    // substr(11) skips the 11 characters of "virodezadu ". For example, "virodezadu 4321 -1
    // <dir>/.krv4321" yields pid 4321, port -1 and the socket path.
    std::istringstream in(line.substr(11));
    in >> brokerPid_ >> port_ >> socket_;
  }
  // Shows the broker is still serving by asking for the tool pid and skipping every other message
  // until the matching reply arrives. It fails if any single wait passes 15 s.
  bool brokerAnswers(ViroDezaduClient& c) {
    if (c.broadcast(kSEGETTOOLPID, wireBody("2000")) != 0) return false;
    Message m;
    while (c.receive(15000, &m) == 0)
      if (m.number == kSEGETTOOLPID + kReplyOffset) return true;
    return false;
  }

  // Members are initialised in declaration order, so scratch_ must precede dir_, and dir_ must
  // precede tmp_, which points krvtmp at the scratch directory.
  test::ScratchDir scratch_;
  std::string dir_ = scratch_.path;
  test::EnvVar tmp_{"krvtmp", dir_};
  test::EnvVar postPid_{"POSTPID"};
  test::EnvVar krvPostPid_{"krvpostpid"};
  test::EnvVar postPort_{"POSTPORT"};
  test::EnvVar postHost_{"POSTHOST"};
  test::EnvVar postToken_{"POSTTOKEN"};
  test::EnvVar rpcTimeout_{"krv_rpctimeout"};
  test::EnvVar display_{"DISPLAY"};
  std::unique_ptr<Process> broker_;
  long brokerPid_ = 0;
  int port_ = -1;
  std::string socket_;
};

// Forty brokers each run 25 start cycles of a configured tool whose command is true.
TEST_F(BrokerHardening, ThousandStartedToolsThatExitAtOnceLeaveTheBrokerServing) {
  // Each cycle connects as a one-shot tool would, starts a tool that ends at once, and leaves;
  // the SIGCHLD that follows must never read as a stop signal. What a broken reading would see
  // depends on the address layout of the process, so the cycles are spread over many brokers.
  constexpr int kBrokers = 40, kCycles = 25;
  Message m;
  for (int b = 0; b < kBrokers; ++b) {
    startBroker({}, "sdle 0 true\n");
    // Points the library clients at this broker only for the current iteration.
    test::EnvVar postPid("POSTPID", std::to_string(brokerPid_));
    for (int i = 0; i < kCycles; ++i) {
      std::string where = "broker " + std::to_string(b) + " cycle " + std::to_string(i);
      ViroDezaduClient c;
      // A connect result above zero means the client is registered.
      ASSERT_GT(c.connect(2000, "", nullptr, 15000), 0) << where << ": the broker went away";
      ASSERT_EQ(c.broadcast(kSESTART, wireBody("6000")), 0) << where;
      // Notifications may arrive before the SESTART reply, so they are skipped.
      do {
        ASSERT_EQ(c.receive(15000, &m), 0) << where << ": the broker went away";
      } while (m.number != kSESTART + kReplyOffset);
      // A reply body starting with "0 " means the start succeeded.
      ASSERT_EQ(m.body.rfind("0 ", 0), 0u) << where << ": " << m.body;
      c.disconnect();
    }
    // After the cycles, a fresh client must still be answered. The broker must then exit with
    // status 0, and is reset so TearDown leaves it alone.
    ViroDezaduClient last;
    ASSERT_GT(last.connect(2000, ""), 0) << "broker " << b;
    EXPECT_TRUE(brokerAnswers(last)) << "broker " << b;
    last.disconnect();
    broker_->signal(SIGTERM);
    ASSERT_EQ(broker_->wait(), 0) << "broker " << b;
    broker_.reset();
  }
}

TEST_F(BrokerHardening, ADroppedSlowReaderIsClosedAndFreedAtOnce) {
  // A 32 MiB queue limit and a 1 MiB message limit.
  startBroker({"-maxqueue", std::to_string(32 * kMiB), "-maxmsg", std::to_string(kMiB)});
  ViroDezaduClient slow, sender;
  ASSERT_GT(slow.connect(2000, ""), 0);
  ASSERT_GT(sender.connect(2000, ""), 0);
  ASSERT_TRUE(brokerAnswers(sender));
  long rssBefore = rssKiB(brokerPid_);
  long fdsBefore = openDescriptors(brokerPid_);
  // The chunk is kMiB - 1 'x' bytes plus a NUL, 1048576 bytes in all.
  std::string chunk(kMiB - 1, 'x');
  chunk.push_back('\0');
  bool slowGone = false;
  Message m;
  // Eighty chunks are far more than 32 MiB plus socket buffers, so the slow client's queue must
  // overflow. The receive with a wait of 0 drains what has already arrived without waiting.
  for (int i = 0; i < 80 && !slowGone; ++i) {
    ASSERT_EQ(sender.broadcast(3002, chunk), 0) << i;
    while (!slowGone && sender.receive(0, &m) == 0)
      slowGone = m.number == kSESTOPNOTIFY && m.sender == static_cast<std::uint32_t>(slow.id());
  }
  ASSERT_TRUE(slowGone);
  // The slow tool is still connected at its end and never reads: the broker alone must let go.
  ASSERT_TRUE(brokerAnswers(sender));
  // Exactly one descriptor fewer than before: the slow client's socket was closed.
  EXPECT_EQ(openDescriptors(brokerPid_), fdsBefore - 1);
  long rssAfter = rssKiB(brokerPid_);
  if (kResidentSizeTellsMemory) {
    // About 32 MiB was queued for the slow client. Staying under 12 MiB above the baseline shows
    // that memory was given back.
    EXPECT_LT(rssAfter, rssBefore + 12 * 1024) << "before " << rssBefore << " KiB";
  }
}

TEST_F(BrokerHardening, ALaggingReaderDoesNotMakeTheBrokerGrow) {
  // An 8 MiB queue limit and a 64 KiB message limit.
  startBroker({"-maxqueue", std::to_string(8 * kMiB), "-maxmsg", "65536"});
  ViroDezaduClient reader, sender;
  ASSERT_GT(reader.connect(2000, ""), 0);
  ASSERT_GT(sender.connect(2000, ""), 0);
  ASSERT_TRUE(brokerAnswers(sender));
  Message m;
  // Drains the announcement of the sender so that later reads see only the test traffic.
  while (reader.receive(0, &m) == 0) {
  }
  long rssBefore = rssKiB(brokerPid_);
  // Each line is 60001 bytes. Sixty of them is about 3.6 MB, under the 8 MiB queue, so the reader
  // is never dropped.
  std::string line(60000, 'y');
  line.push_back('\0');
  // The reader stays about 3.6 MB behind (more than socket buffers hold) while 120 MB pass.
  constexpr int kLag = 60, kTotal = 2000;
  for (int i = 0; i < kLag; ++i) ASSERT_EQ(sender.broadcast(3003, line), 0);
  // Each pass sends one line and reads one, so the reader stays exactly kLag lines behind. Over
  // 2000 lines about 120 MB passes through the broker.
  for (int i = 0; i < kTotal; ++i) {
    ASSERT_EQ(sender.broadcast(3003, line), 0) << i;
    do {
      ASSERT_EQ(reader.receive(15000, &m), 0) << i;
    } while (m.number != 3003);
  }
  long rssAfter = rssKiB(brokerPid_);
  if (kResidentSizeTellsMemory) {
    EXPECT_LT(rssAfter, rssBefore + 24 * 1024) << "before " << rssBefore << " KiB";
  }
  // The loop stops once rest reaches kLag after a successful receive. rest equals kLag only if all
  // sixty lines still queued arrive.
  int rest = 0;
  while (reader.receive(15000, &m) == 0 && ++rest < kLag) {
  }
  EXPECT_EQ(rest, kLag);
}

TEST_F(BrokerHardening, WhenDescriptorsRunOutNewClientsAreClosedNotLeftWaiting) {
  // The shell lowers the open-file limit to 16 and then execs the broker with its own arguments.
  // "$0" is the broker path, so the broker keeps the shell's pid.
  startBroker({}, {}, {"/bin/sh", "-c", "ulimit -n 16 && exec \"$0\" \"$@\""});
  std::vector<std::unique_ptr<ViroDezaduClient>> held;
  int refusedWith = 0;
  // Clients connect until one is refused or 30 have tried, with a 5 s limit each.
  for (int i = 0; i < 30 && refusedWith == 0; ++i) {
    auto c = std::make_unique<ViroDezaduClient>();
    if (c->connect(2000, "", nullptr, 5000) > 0) {
      held.push_back(std::move(c));
    } else {
      refusedWith = c->lastError();
    }
  }
  // More than two clients must get in, so that freeing two below leaves room for a new one.
  ASSERT_GT(held.size(), 2u);
  // Closed by the broker (1003, 1105), not left to time out in the backlog (1005).
  EXPECT_NE(refusedWith, 0);
  EXPECT_NE(refusedWith, 1005);
  // Freeing two connections must let a new client in, which shows the broker accepts again once
  // descriptors are free.
  held.pop_back();
  held.pop_back();
  ViroDezaduClient late;
  EXPECT_GT(late.connect(2000, "", nullptr, 5000), 0) << late.lastError();
  EXPECT_TRUE(brokerAnswers(late));
  broker_->signal(SIGTERM);
  EXPECT_EQ(broker_->wait(), 0);
  // The out-of-descriptors notice must appear on stderr by the time the broker exits.
  EXPECT_NE(broker_->readStderr().find(
                "virodezadu: out of file descriptors: new connections are closed until some end\n"),
            std::string::npos);
  broker_.reset();
}

TEST_F(BrokerHardening, AFileAtTheBrokersSocketNameIsRemovedOnlyWhenItIsAStaleOwnSocket) {
  struct Case {
    const char* what;
    int kind;  // 0: own socket nobody answers, 1: own socket someone answers, 2: another user's
               // socket, 3: a plain file
    std::string err;
  } cases[] = {
      {"stale own socket", 0, ""},
      {"live own socket", 1, ": in use by a running process\n"},
      {"another user's socket", 2,
       ": a socket of user 65534 is in the way; not removed. Set krvtmp to a directory of your "
       "own.\n"},
      {"plain file", 3,
       ": not a socket is in the way; not removed. Set krvtmp to a directory of your own.\n"},
  };
  for (const Case& c : cases) {
    // Kind 2 needs chown to another user, so the case is skipped when the test is not root.
    if (c.kind == 2 && ::geteuid() != 0) continue;  // only root can give a file away
    // The shell waits for a line, then becomes the broker: its pid names the socket.
    Process b;
    // The broker's pid is known before exec, so the path it will use, dir/.krv<pid>, can be
    // occupied in advance.
    ASSERT_TRUE(b.start({"/bin/sh", "-c", "read go && exec \"$0\"", binary("virodezadu")}, true));
    std::string path = dir_ + "/.krv" + std::to_string(b.pid());
    int fd = -1;
    if (c.kind == 3) {
      test::writeText(path, "notes\n");
    } else {
      // bind creates the socket file at the broker's path. Kind 1 also listens, so a connect there
      // succeeds. Kind 0 closes without listening, which leaves a file nobody answers.
      fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un un{};
      un.sun_family = AF_UNIX;
      path.copy(un.sun_path, sizeof un.sun_path - 1);
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&un), sizeof un), 0) << c.what;
      if (c.kind == 1) {
        ASSERT_EQ(::listen(fd, 4), 0);
      }
      if (c.kind == 2) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
      }
      // The listening socket of kind 1 stays open until the broker has given up, so its file keeps
      // answering.
      if (c.kind != 1) ::close(fd);
    }
    b.write("go\n");
    // The success case is the stale socket only. The broker must replace that file, serve a
    // client, and remove its socket on SIGTERM.
    if (c.err.empty()) {
      ASSERT_TRUE(b.waitForLine("virodezadu ")) << c.what << b.readStderr(100);
      {
        test::EnvVar postPid("POSTPID", std::to_string(b.pid()));
        ViroDezaduClient client;
        EXPECT_GT(client.connect(2000, ""), 0) << c.what;
        EXPECT_TRUE(brokerAnswers(client)) << c.what;
      }
      b.signal(SIGTERM);
      EXPECT_EQ(b.wait(), 0) << c.what;
      EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    } else {
      // Every refusal ends with status 1, the exact message and the file left in place. The test
      // then closes the descriptor and removes the file itself.
      EXPECT_EQ(b.wait(), 1) << c.what;
      EXPECT_EQ(b.readStderr(), "virodezadu: " + path + c.err) << c.what;
      EXPECT_TRUE(std::filesystem::exists(path)) << c.what << ": removed";
      if (fd >= 0) ::close(fd);
      std::filesystem::remove(path);
    }
  }
}

TEST_F(BrokerHardening, TcpIsOffByDefaultAndNeedsTheTokenFromTheBrokersFile) {
  {
    // Without -port, the announcement reports port -1 and the socket path.
    Process plain;
    ASSERT_TRUE(plain.start({binary("virodezadu")}));
    std::string line;
    ASSERT_TRUE(plain.waitForLine("virodezadu ", &line));
    EXPECT_EQ(line, "virodezadu " + std::to_string(plain.pid()) + " -1 " + dir_ + "/.krv" +
                        std::to_string(plain.pid()));
    plain.signal(SIGTERM);
    EXPECT_EQ(plain.wait(), 0);
  }
  // A short handshake limit closes the connection that sent too little to be judged.
  startBroker({"-port", "0", "-handshake", "2"});
  ASSERT_GT(port_, 0);
  std::string tokenPath = dir_ + "/.krvtcp" + std::to_string(port_);
  struct stat st {};
  // lstat does not follow links, so S_ISREG fails if the token path is a symbolic link. Only the
  // owner may read or write the file.
  ASSERT_EQ(::lstat(tokenPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string token;
  std::getline(std::ifstream(tokenPath), token);
  // The token is 32 lowercase hexadecimal characters.
  ASSERT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);

  struct Case {
    const char* what;
    std::string preamble;
    bool accepted;
  } cases[] = {
      {"no token", "", false},
      {"wrong token", std::string(32, '0') + "\n", false},
      {"token without its newline", token + " ", false},
      {"the token", token + "\n", true},
  };
  // Each case writes its preamble before a normal handshake. Only the exact token followed by a
  // newline gets a reply. The others must be closed by the broker, within the short handshake
  // limit, before the 15 s check ends.
  for (const Case& c : cases) {
    RawPeer p;
    ASSERT_TRUE(p.connectTcp(port_)) << c.what;
    p.write(c.preamble);
    p.sendHandshake();
    std::uint32_t number = 0;
    std::string body;
    bool replied = p.readMessage(&number, &body);
    EXPECT_EQ(replied, c.accepted) << c.what;
    if (c.accepted) {
      EXPECT_EQ(number, static_cast<std::uint32_t>(kSESYNCCONNECT + kReplyOffset));
      EXPECT_EQ(body.rfind("0 ", 0), 0u) << body;
    } else {
      EXPECT_TRUE(p.closedWithin(15000)) << c.what;
    }
  }

  // The client library finds the file by the port; POSTTOKEN overrides it.
  {
    // POSTPORT alone lets the client library find the token file by port.
    test::EnvVar postPort("POSTPORT", std::to_string(port_));
    {
      ViroDezaduClient viaFile;
      EXPECT_GT(viaFile.connect(2000, ""), 0) << viaFile.lastError();
      EXPECT_TRUE(brokerAnswers(viaFile));
    }
    // A wrong POSTTOKEN makes connect return -1 within 5 s.
    test::EnvVar postToken("POSTTOKEN", std::string(32, 'f'));
    ViroDezaduClient wrong;
    EXPECT_EQ(wrong.connect(2000, "", nullptr, 5000), -1);
  }

  broker_->signal(SIGTERM);
  EXPECT_EQ(broker_->wait(), 0);
  // On shutdown the broker removes its token file.
  EXPECT_FALSE(std::filesystem::exists(tokenPath));
  broker_.reset();
}

TEST_F(BrokerHardening, UnfinishedMessagesAreBoundedOverAllClientsDroppingTheOldest) {
  constexpr std::uint32_t kLength = 4 * kMiB;
  // Room for two unfinished maximal messages, not three.
  startBroker({"-maxmsg", std::to_string(kLength), "-maxpending", std::to_string(12 * kMiB)});
  ViroDezaduClient observer;
  ASSERT_GT(observer.connect(2000, ""), 0);
  ASSERT_TRUE(brokerAnswers(observer));
  long rssBefore = rssKiB(brokerPid_);
  constexpr int kPeers = 10;
  std::vector<std::unique_ptr<RawPeer>> peers;
  // Each peer's header declares kLength bytes but only kLength - 1 follow, so every peer holds an
  // almost full message open.
  std::string body(kLength - 1, 'z');
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<RawPeer>());
    RawPeer& p = *peers.back();
    ASSERT_TRUE(p.connectUnix(socket_));
    ASSERT_TRUE(p.sendHandshake());
    std::uint32_t number = 0;
    std::string reply;
    ASSERT_TRUE(p.readMessage(&number, &reply)) << i;
    // All but the last byte of a message for the observer.
    ASSERT_TRUE(
        p.write(RawPeer::header(3004, kLength, static_cast<std::uint32_t>(observer.id())) + body))
        << i;
    // A reply to the observer shows the broker has handled this peer before the next one connects,
    // which fixes the order in which the peers became pending.
    ASSERT_TRUE(brokerAnswers(observer)) << i;
  }
  long rssAfter = rssKiB(brokerPid_);
  if (kResidentSizeTellsMemory) {
    // Ten peers would hold about 40 MiB unbounded; staying under 24 MiB above the baseline shows
    // the bound held.
    EXPECT_LT(rssAfter, rssBefore + 24 * 1024) << "before " << rssBefore << " KiB";
  }
  // The eight oldest peers must have been closed.
  for (int i = 0; i < kPeers - 2; ++i)
    EXPECT_TRUE(peers[static_cast<std::size_t>(i)]->closedWithin(15000)) << "peer " << i;
  // The newest two are still there and may finish.
  for (int i = kPeers - 2; i < kPeers; ++i) {
    RawPeer& p = *peers[static_cast<std::size_t>(i)];
    // With a wait of 0, no end of stream is already waiting for either of the two newest peers.
    EXPECT_FALSE(p.closedWithin(0)) << "peer " << i;
    // The missing final byte completes the message, which then reaches the observer whole, kLength
    // bytes long.
    ASSERT_TRUE(p.write(std::string(1, '\0')));
    Message m;
    do {
      ASSERT_EQ(observer.receive(15000, &m), 0) << "peer " << i;
    } while (m.number != 3004);
    EXPECT_EQ(m.body.size(), kLength);
  }
}

TEST_F(BrokerHardening, AConnectionThatNeverFinishesTheHandshakeIsClosed) {
  // A short handshake deadline.
  startBroker({"-handshake", "1"});
  ViroDezaduClient early;
  // This client finishes its handshake before the deadline and must still be served at the end.
  ASSERT_GT(early.connect(2000, ""), 0);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"silent", ""},
      {"half a header", RawPeer::header(kSESYNCCONNECT, 5).substr(0, 7)},
      {"header without its body", RawPeer::header(kSESYNCCONNECT, 5)},
  };
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (const Case& c : cases) {
    peers.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(peers.back()->connectUnix(socket_)) << c.what;
    peers.back()->write(c.bytes);
  }
  for (std::size_t i = 0; i < peers.size(); ++i)
    EXPECT_TRUE(peers[i]->closedWithin(15000)) << cases[i].what;
  // A tool that did identify itself is older than the deadline and still served.
  EXPECT_TRUE(brokerAnswers(early));
}

}  // namespace
}  // namespace krv
