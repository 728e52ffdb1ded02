// The fixture of the end-to-end request tests: a broker of the test's own (its socket in a
// scratch directory), a copy of the demo system, and every program the test starts against
// them, ended with the test.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Process.h"
#include "support/TestFiles.h"

namespace krv::test {

class ServingDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    broker_ = std::make_unique<Process>();
    ASSERT_TRUE(broker_->start({binary("virodezadu")}));
    ASSERT_TRUE(broker_->waitForLine("virodezadu "));
    std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", demo_,
                          std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    for (auto& p : procs_) p->signal(SIGTERM);
    procs_.clear();
    broker_->signal(SIGTERM);
    EXPECT_EQ(broker_->wait(), 0);
  }

  Process& spawn(std::vector<std::string> argv, bool withStdin = false) {
    procs_.push_back(std::make_unique<Process>());
    EXPECT_TRUE(procs_.back()->start(argv, withStdin));
    return *procs_.back();
  }
  // krvmsg listening for messages, once the broker has taken its subscription.
  Process& listener(std::vector<std::string> messages) {
    messages.insert(messages.begin(), {binary("krvmsg"), "listen", "-ready"});
    Process& p = spawn(messages);
    EXPECT_TRUE(p.waitForLine("ready "));
    return p;
  }
  // Trellisor serving the demo; returns once it has announced itself (after the open).
  Process& trellisor(std::vector<std::string> options = {}) {
    Process& l = listener({"SESTARTNOTIFY"});
    std::vector<std::string> argv = {binary("trellisor"), "-post", "-nographics"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(demo_ + "/demo.krv");
    Process& t = spawn(argv);
    EXPECT_TRUE(l.waitForLine("SESTARTNOTIFY " + std::to_string(t.pid()) + " 5000 "));
    return t;
  }
  // krvedit of kind on file, ready once this returns; *buffer is its buffer id.
  Process& editor(const std::string& kind, const std::string& file, std::string* buffer) {
    Process& e = spawn({binary("krvedit"), "--type", kind, "--load", demo_ + "/" + file}, true);
    std::string line;
    EXPECT_TRUE(e.waitForLine("ready ", &line)) << e.readStderr(100);
    *buffer = line.substr(line.rfind(' ') + 1);
    return e;
  }
  // The reply to one request to Trellisor, as krvmsg prints it.
  std::string send(const std::string& message, const std::string& body = {}) {
    std::vector<std::string> argv = {binary("krvmsg"), "send", "trellisor", message};
    if (!body.empty()) argv.push_back(body);
    Process& p = spawn(argv);
    std::string out, line;
    while (p.readLine(&line)) out += line + "\n";
    p.wait();
    return out;
  }
  // Notifications travel apart from requests: the state they lead to is asked for until it
  // shows (each ask a whole request and reply, so nothing sleeps).
  std::string sendUntil(const std::string& message, const std::string& body,
                        const std::string& wanted) {
    std::string out;
    for (int i = 0; i < 200 && out != wanted; ++i) out = send(message, body);
    return out;
  }

  ScratchDir scratch_;
  std::string dir_ = scratch_.path;
  std::string demo_ = dir_ + "/demo";
  // Nothing of the developer's own session reaches the programs.
  EnvVar tmp_{"krvtmp", dir_};
  EnvVar postPid_{"POSTPID"};
  EnvVar krvPostPid_{"krvpostpid"};
  EnvVar postPort_{"POSTPORT"};
  EnvVar rpcTimeout_{"krv_rpctimeout"};
  EnvVar display_{"DISPLAY"};
  EnvVar home_{"HOME", dir_};  // the bookmarks, file history and menus of the runs
  EnvVar services_{"LINKMANAGER_SERVICES"};
  EnvVar extern_{"quorvanix_extern"};
  std::unique_ptr<Process> broker_;
  std::vector<std::unique_ptr<Process>> procs_;
};

}  // namespace krv::test
