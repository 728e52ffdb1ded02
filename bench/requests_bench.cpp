// SELISTSTRUCTURE of a 10,000-document system asked of a running Trellisor through the broker,
// against the same text made in process: the ratio is what the request path costs (two hops
// through the broker, the body encoding and the reading of the reply) over the walk itself.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RatioReporter.h"
#include "SystemFileGenerator.h"
#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"
#include "comm/RequestTable.h"
#include "comm/ViroDezaduClient.h"
#include "project/CurrentSystem.h"
#include "project/requests/StructureRequests.h"

namespace krv::bench {
namespace {

constexpr std::size_t kDocuments = 10000;

// If readlink fails, the path is empty and so is the directory it yields; the length n is given to
// the string because readlink writes no terminating NUL.
std::string selfDir() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::filesystem::path(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0))
      .parent_path();
}

// fork returns the child's pid, or -1, to the parent; the child sends its standard output to outFd
// when outFd is given and runs argv[0] as a path.
pid_t run(const std::vector<std::string>& argv, int outFd) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (outFd >= 0) ::dup2(outFd, 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // _exit after a failed execv ends the child with status 127 and runs none of the parent's exit
  // handlers or static destructors.
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

struct World {
  std::string dir;
  std::string systemFile;
  pid_t broker = -1;
  pid_t trellisor = -1;
  ViroDezaduClient client;

  // The broker has started once it writes its first output; the client then connects, and the
  // trellisor is started on the generated system.
  World() {
    char tmpl[] = "/tmp/krvbenchXXXXXX";
    dir = ::mkdtemp(tmpl);
    systemFile = dir + "/large.krv";
    std::ofstream(systemFile) << generateSystemFile(kDocuments);
    ::setenv("krvtmp", dir.c_str(), 1);
    // These are removed from the environment that both children inherit.
    for (const char* v : {"POSTPID", "krvpostpid", "POSTPORT", "DISPLAY"}) ::unsetenv(v);
    int out[2];
    if (::pipe(out) != 0) std::abort();
    broker = run({selfDir() + "/virodezadu"}, out[1]);
    ::close(out[1]);
    char line[512];
    if (::read(out[0], line, sizeof line) <= 0) {
      std::fprintf(stderr,
                   "requests_bench: virodezadu did not start (it must sit beside this program)\n");
      std::exit(1);
    }
    ::close(out[0]);
    if (client.connect(2000, "") <= 0) std::abort();
    trellisor = run({selfDir() + "/trellisor", "-post", "-nographics", systemFile}, -1);
    // Trellisor opens the system before it announces itself.
    Message m;
    // Messages other than the trellisor's own start notice are skipped, and a failing receive
    // aborts.
    while (client.receive(-1, &m) == 0)
      if (m.number == kSESTARTNOTIFY && m.sender == static_cast<std::uint32_t>(trellisor)) return;
    std::abort();
  }
  // Both children get SIGTERM and are then reaped, and the directory holding the system file is
  // removed.
  ~World() {
    client.disconnect();
    ::kill(trellisor, SIGTERM);
    ::kill(broker, SIGTERM);
    ::waitpid(trellisor, nullptr, 0);
    ::waitpid(broker, nullptr, 0);
    std::filesystem::remove_all(dir);
  }
};

World& world() {
  static World w;
  return w;
}

void BM_ListStructureThroughBroker(benchmark::State& state) {
  World& w = world();
  Message m;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Each iteration sends one request with the body "1" to the trellisor's pid.
    if (w.client.sendTo(kSELISTSTRUCTURE, wireBody("1"), w.trellisor) != 0) std::abort();
    do {
      if (w.client.receive(-1, &m) != 0) std::abort();
    } while (m.number != kSELISTSTRUCTURE + kReplyOffset);
    Reply r = readReply(m.body, 1);
    if (r.status != ReplyStatus::kSuccess) std::abort();
    // The first token's size is the length of the listing that came back.
    bytes = r.tokens[0].size();
  }
  state.counters["listing bytes"] = static_cast<double>(bytes);
}

void BM_ListStructureInProcess(benchmark::State& state) {
  CurrentSystem current;
  std::string err;
  // world() here also starts the broker and the trellisor, because this benchmark is registered
  // first and runs before the broker one.
  if (!current.openSystem(world().systemFile, false, &err)) std::abort();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // This makes the same listing in process and wraps it in a success reply, so the timing
    // includes the reply's body.
    std::string body = ServiceReply::ok().add(listStructure(current.system(), true)).body();
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  state.counters["reply bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_ListStructureInProcess)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListStructureThroughBroker)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace krv::bench

int main(int argc, char** argv) {
  return krv::bench::runWithRatios(
      argc, argv,
      {{"BM_ListStructureThroughBroker/real_time", "BM_ListStructureInProcess/real_time", 0}});
}
