// Finding the broker among the socket files of a private directory.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/OutputStreams.h"
#include "comm/ViroDezaduClient.h"
#include "support/TestFiles.h"

namespace krv {
namespace {
namespace fs = std::filesystem;

// Each test binds its sockets in a fresh scratch directory named by krvtmp, and they stay open
// until TearDown closes them.
class Discovery : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int fd : listeners_) ::close(fd);
  }
  // A listening socket named like a broker's; nobody answers the handshake.
  void fakeBroker(long pid) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    // The client searches for a .krv prefix followed by a pid; copy leaves the last byte of
    // sun_path as the zero from value-initialisation.
    std::string path = dir_ + "/.krv" + std::to_string(pid);
    path.copy(un.sun_path, sizeof un.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    listeners_.push_back(fd);
  }
  // Forks a child that exits at once and reaps it, so the returned pid has no process behind it
  // when it is used.
  static long deadPid() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
  }

  test::ScratchDir scratch_;
  // Members initialise in declaration order, so scratch_ must precede dir_ and dir_ must precede
  // tmp_.
  std::string dir_ = scratch_.path;
  test::EnvVar tmp_{"krvtmp", dir_};
  test::EnvVar postPid_{"POSTPID"};
  test::EnvVar krvPostPid_{"krvpostpid"};
  test::EnvVar postPort_{"POSTPORT"};
  test::EnvVar postHost_{"POSTHOST"};
  std::vector<int> listeners_;
};

TEST_F(Discovery, TwoLiveBrokersWarnAndTheHigherPidIsTaken) {
  long a = ::getpid(), b = ::getppid();
  fakeBroker(a);
  fakeBroker(b);
  long stale = deadPid();
  fakeBroker(stale);
  long notSocket = deadPid();
  test::writeText(dir_ + "/.krv" + std::to_string(notSocket), "not a socket");

  KWStringOutputStream warnings;
  ViroDezaduClient client;
  // The test process and its parent are both alive, so both sockets count. The warning lists the
  // lower pid first and the higher one is tried. The stale socket is removed, and the plain file
  // is left alone.
  EXPECT_EQ(client.connect(5000, "", &warnings, 50), -1);
  EXPECT_EQ(client.lastError(), 1005);  // reached the socket, nobody answered
  EXPECT_EQ(client.brokerPid(), std::max(a, b));
  const std::string& w = warnings.str();
  std::string head =
      "More than one virodezadu found. You may connect to a wrong one.\n"
      "Following PIDs found:\nPid: " +
      std::to_string(std::min(a, b)) + " \tCreated: ";
  EXPECT_EQ(w.rfind(head, 0), 0u) << w;
  EXPECT_NE(w.find("Pid: " + std::to_string(std::max(a, b)) + " \tCreated: "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ + "/.krv" + std::to_string(stale)));
  EXPECT_TRUE(fs::exists(dir_ + "/.krv" + std::to_string(notSocket)));
}

TEST_F(Discovery, PortZeroOrNegativeMeansLocalMode) {
  fakeBroker(::getpid());
  // A port of zero or below keeps the client on local socket discovery, which finds the test's own
  // socket.
  for (const char* port : {"0", "-5"}) {
    test::EnvVar postPort("POSTPORT", port);
    ViroDezaduClient client;
    EXPECT_EQ(client.connect(5000, "", nullptr, 50), -1);
    EXPECT_EQ(client.lastError(), 1005) << port;
    EXPECT_EQ(client.brokerPid(), ::getpid()) << port;
  }
}

TEST_F(Discovery, NoBrokerAndNoSocketAreTold) {
  ViroDezaduClient client;
  // An empty directory gives 1004, POSTPID naming a missing socket gives 1006, and disconnecting
  // without a connection gives 1001.
  EXPECT_EQ(client.connect(5000, ""), -1);
  EXPECT_EQ(client.lastError(), 1004);
  // A named broker whose socket never appears: every attempt fails.
  test::EnvVar namedBroker("POSTPID", std::to_string(::getpid()));
  EXPECT_EQ(client.connect(5000, ""), -1);
  EXPECT_EQ(client.lastError(), 1006);
  EXPECT_EQ(client.disconnect(), -1);
  EXPECT_EQ(client.lastError(), 1001);
}

}  // namespace
}  // namespace krv
