// virodezadu: the message broker of the tool set. See README.md for its options and tool table.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Broker.h"
#include "comm/BrokerDiscovery.h"

namespace {
const char kUsage[] =
    "usage: virodezadu [-port N] [-host ADDR] [-config FILE] [-maxmsg BYTES] [-maxqueue BYTES] "
    "[-maxpending BYTES] [-handshake SECONDS] [-verbose]\n";

bool isHelp(const std::string& a) { return a == "-h" || a == "-help" || a == "--help"; }

bool number(const char* s, long max, long* out) {
  char* end = nullptr;
  long n = std::strtol(s, &end, 10);
  if (!*s || *end || n < 0 || n > max) return false;
  *out = n;
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  // Message buffers are large and short-lived: give each back to the system when freed, so the
  // broker's size follows what it holds rather than the largest burst it ever saw.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  krv::BrokerOptions opt;
  std::string config;
  if (const char* c = std::getenv("VIRODEZADU_CONFIG")) config = c;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    long n = 0;
    if (isHelp(a)) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "-verbose") {
      opt.verbose = true;
    } else if (a == "-port" && hasValue && number(argv[i + 1], 65535, &n)) {
      opt.port = static_cast<int>(n);
      ++i;
    } else if (a == "-host" && hasValue) {
      opt.host = argv[++i];
    } else if (a == "-config" && hasValue) {
      config = argv[++i];
    } else if (a == "-maxmsg" && hasValue && number(argv[i + 1], 0x7fffffffL, &n) && n > 0) {
      opt.maxMessage = static_cast<std::uint32_t>(n);
      ++i;
    } else if (a == "-maxqueue" && hasValue && number(argv[i + 1], 0x7fffffffL, &n) && n > 0) {
      opt.maxQueue = static_cast<std::size_t>(n);
      ++i;
    } else if (a == "-maxpending" && hasValue && number(argv[i + 1], 0x7fffffffL, &n) && n > 0) {
      opt.maxPending = static_cast<std::size_t>(n);
      ++i;
    } else if (a == "-handshake" && hasValue && number(argv[i + 1], 86400, &n)) {
      opt.handshakeSeconds = static_cast<int>(n);
      ++i;
    } else {
      bool known = a == "-port" || a == "-host" || a == "-config" || a == "-maxmsg" ||
                   a == "-maxqueue" || a == "-maxpending" || a == "-handshake";
      std::fprintf(
          stderr,
          known ? "virodezadu: %s needs a valid value\n" : "virodezadu: unknown option %s\n",
          a.c_str());
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  std::string err;
  if (!config.empty() && !opt.tools.load(config, &err)) {
    std::fprintf(stderr, "virodezadu: %s\n", err.c_str());
    return 1;
  }
  krv::addDefaultTools(opt.tools, argv[0]);
  if (!krv::brokerSocketDirectory(&opt.socketDir)) {
    std::fprintf(stderr, "virodezadu: Cannot find a temporary directory\n");
    return 1;
  }
  krv::Broker broker(opt);
  if (!broker.open(&err)) {
    std::fprintf(stderr, "virodezadu: %s\n", err.c_str());
    return 1;
  }
  // One line for whoever waits for us: the pid, the TCP port (-1 without), the socket.
  std::printf("virodezadu %ld %d %s\n", static_cast<long>(::getpid()), broker.tcpPort(),
              broker.socketPath().c_str());
  std::fflush(stdout);
  return broker.run();
}
