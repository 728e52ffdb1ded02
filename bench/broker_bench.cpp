// The broker's cost: a request and its reply through virodezadu (client -> broker -> serving
// tool -> broker -> client) against a Unix-socket ping-pong of the same message sizes between two
// processes, measured in the same run; and the rate of notification fan-out to 10 listeners.
// Pin everything to one CPU for the figures that matter: taskset -c 0 broker_bench
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "app/OutputStreams.h"
#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"
#include "comm/MessageHeader.h"
#include "comm/ViroDezaduClient.h"

namespace {
using krv::Message;
using krv::ViroDezaduClient;

constexpr long kRequest = 5108;  // SELISTSTRUCTURE
// The reply number is the request number shifted by the catalog's reply offset. The broker, the
// server and BM_PingPong's echo must all agree on it.
constexpr long kReply = kRequest + krv::kReplyOffset;
constexpr long kNote = 3001;  // SESYSTEMLOGNOTIFY
constexpr long kAck = 3002;
constexpr int kListeners = 10;
// Each listener acks once every kBatch notes. One BM_FanOutTo10 iteration of kBatch broadcasts
// therefore expects exactly kListeners acks.
constexpr int kBatch = 500;

const std::string& requestBody() {
  // The body is encoded once in a function-local static, so encoding stays out of the timed loops.
  static const std::string body = krv::wireBody(krv::BodyWriter().add(1).str());
  return body;
}

const std::string& replyBody() {
  static const std::string body = [] {
    std::string structure;
    for (int i = 0; i < 6; ++i)
      structure += std::to_string(i % 3) + " 2 Block" + std::to_string(i) + " \"src/block " +
                   std::to_string(i) + ".ssb\" 0\n";
    return krv::wireBody(krv::BodyWriter().add(0).add(structure).str());
  }();
  return body;
}

std::string selfDir() {
  char buf[4096];
  // readlink writes no terminator, so the length n bounds the string. On failure the path is
  // empty, and the broker is looked for at "/virodezadu".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::filesystem::path(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0))
      .parent_path();
}

// A forked child. It writes its id to readyFd only after connect, which is what spawn waits for.
// It replies only to kRequest, addressed to the sender, and _exit skips the exit handlers and
// stdio buffers copied from the parent.
[[noreturn]] void serveRequests(int readyFd) {
  ViroDezaduClient c;
  int id = c.connect(5000, "");
  (void)!::write(readyFd, &id, sizeof id);
  Message m;
  while (c.receive(-1, &m) == 0) {
    if (m.number == kRequest) c.sendTo(kReply, replyBody(), m.sender);
  }
  ::_exit(0);
}

[[noreturn]] void listen(int readyFd) {
  ViroDezaduClient c;
  int id = c.connect(2000, "");
  (void)!::write(readyFd, &id, sizeof id);
  Message m;
  long count = 0;
  while (c.receive(-1, &m) == 0) {
    if (m.number == kNote && ++count % kBatch == 0) c.sendTo(kAck, {}, m.sender);
  }
  ::_exit(0);
}

// The reply frame, header plus body, is built once. Each read targets head until it is full and
// then in, so no single read spans both buffers. A read of 0 or less, or a short write, ends the
// child.
[[noreturn]] void echo(int fd) {
  std::array<char, krv::kHeaderSize> head{};
  std::string in(requestBody().size(), '\0');
  std::string reply(krv::kHeaderSize, '\0');
  reply += replyBody();
  krv::encodeHeader(
      krv::MessageHeader{kReply, static_cast<std::uint32_t>(replyBody().size()), 1, 2, 0},
      std::span<std::uint8_t, krv::kHeaderSize>(reinterpret_cast<std::uint8_t*>(reply.data()),
                                                krv::kHeaderSize));
  for (;;) {
    std::size_t need = head.size() + in.size(), got = 0;
    // The request arrives in one write; read it whole, answer with the reply frame.
    while (got < need) {
      ssize_t n = ::read(fd, got < head.size() ? head.data() + got : in.data() + got - head.size(),
                         got < head.size() ? head.size() - got : need - got);
      if (n <= 0) ::_exit(0);
      got += static_cast<std::size_t>(n);
    }
    if (::write(fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) ::_exit(0);
  }
}

struct World {
  std::string dir;
  pid_t broker = -1;
  std::vector<pid_t> children;
  int serverId = 0;
  std::vector<int> listenerIds;
  ViroDezaduClient client;

  // The parent blocks until the child sends a positive id over the pipe. A short read or an id of
  // 0 or less aborts the run.
  pid_t spawn(void (*body)(int), int* id) {
    int p[2];
    if (::pipe(p) != 0) std::abort();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(p[0]);
      body(p[1]);
    }
    ::close(p[1]);
    if (::read(p[0], id, sizeof *id) != sizeof *id || *id <= 0) std::abort();
    ::close(p[0]);
    children.push_back(pid);
    return pid;
  }

  World() {
    char tmpl[] = "/tmp/krvbenchXXXXXX";
    // mkdtemp fills in the X's of tmpl in place. krvtmp is exported so the broker and every forked
    // client inherit the same private directory.
    dir = ::mkdtemp(tmpl);
    ::setenv("krvtmp", dir.c_str(), 1);
    for (const char* v : {"POSTPID", "krvpostpid", "POSTPORT"}) ::unsetenv(v);
    int out[2];
    if (::pipe(out) != 0) std::abort();
    broker = ::fork();
    // The broker's stdout goes to the pipe, and its first output is taken as the sign it is up;
    // the text is not looked at. If exec fails, _exit(127) writes nothing, so the read returns 0
    // and the bench exits with a message.
    if (broker == 0) {
      ::dup2(out[1], 1);
      std::string path = selfDir() + "/virodezadu";
      ::execl(path.c_str(), path.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    char line[512];
    if (::read(out[0], line, sizeof line) <= 0) {
      std::fprintf(stderr,
                   "broker_bench: virodezadu did not start (it must sit beside this program)\n");
      std::exit(1);
    }
    ::close(out[0]);
    // Captureless lambdas convert to the plain function pointer that spawn takes.
    spawn([](int fd) { serveRequests(fd); }, &serverId);
    for (int i = 0; i < kListeners; ++i) {
      int id = 0;
      spawn([](int fd) { listen(fd); }, &id);
      listenerIds.push_back(id);
    }
    if (client.connect(2000, "") <= 0) std::abort();
  }
  // Every process is sent SIGTERM before any is reaped. The directory is removed only after all
  // have exited.
  ~World() {
    client.disconnect();
    for (pid_t p : children) ::kill(p, SIGTERM);
    ::kill(broker, SIGTERM);
    for (pid_t p : children) ::waitpid(p, nullptr, 0);
    ::waitpid(broker, nullptr, 0);
    std::filesystem::remove_all(dir);
  }
};

World& world() {
  // Built on first use, so a run filtered to BM_PingPong never starts the broker.
  static World w;
  return w;
}

// The floor uses the same request and reply frames over a socketpair to a forked echo, with no
// broker in between.
void BM_PingPong(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    echo(fds[1]);
  }
  ::close(fds[1]);
  ViroDezaduClient c;
  c.adopt(fds[0], 1);
  Message m;
  for (auto _ : state) {
    if (c.sendTo(kRequest, requestBody(), 2) != 0 || c.receive(-1, &m) != 0) std::abort();
  }
  c.release();
  ::waitpid(pid, nullptr, 0);
}

void BM_BrokerRoundTrip(benchmark::State& state) {
  World& w = world();
  Message m;
  for (auto _ : state) {
    if (w.client.sendTo(kRequest, requestBody(), w.serverId) != 0) std::abort();
    // Other messages, such as a late ack, are skipped until the reply arrives.
    do {
      if (w.client.receive(-1, &m) != 0) std::abort();
    } while (m.number != kReply);
  }
}

void BM_FanOutTo10(benchmark::State& state) {
  World& w = world();
  const std::string line = krv::wireBody(krv::quoteString("a line of the build log", true));
  Message m;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      if (w.client.broadcast(kNote, line) != 0) std::abort();
    // Waits until every listener has acked this batch, so the next iteration starts with the notes
    // delivered.
    for (int acks = 0; acks < kListeners;) {
      if (w.client.receive(-1, &m) != 0) std::abort();
      if (m.number == kAck) ++acks;
    }
  }
  // For example, 20 iterations in 2 s count 20 × 500 × 10 = 100,000 deliveries, shown as 50,000/s.
  state.counters["deliveries/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBatch * kListeners, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PingPong)->UseRealTime();
BENCHMARK(BM_BrokerRoundTrip)->UseRealTime();
BENCHMARK(BM_FanOutTo10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Reports the broker round trip over the ping-pong floor, against a target of 3.5.
  return krv::bench::runWithRatios(
      argc, argv, {{"BM_BrokerRoundTrip/real_time", "BM_PingPong/real_time", 3.5}});
}
