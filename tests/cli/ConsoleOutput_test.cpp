// What a batch command's standard output looks like to the program that reads it: every line,
// whole, whether it goes to a file or a pipe, and a reader that stops early (head) ends the run
// without a word on standard error, with SIGPIPE at its default or ignored.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string bin() {
  const char* b = std::getenv("KRV_BIN");
  return b ? b : KRV_BINARY_DIR "/bin";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class ConsoleOutput : public ::testing::Test {
 protected:
  // Enough documents that the listing is several times any output buffer.
  static constexpr int kDocuments = 20000;

  void SetUp() override {
    dir_ = fs::path(KRV_BINARY_DIR) /
           ("console-output-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    std::string text =
        "KRV-SYSTEM-6.3\n[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n"
        "[MAKEOPTIONS]\n[DIAGRAMS]\n0 23 Design %unconnected% 0 0 1 \"\"\n";
    for (int i = 0; i < kDocuments; ++i)
      text += "1 33 Note" + std::to_string(i) + " notes/note" + std::to_string(i) +
              ".txt 0 0 \"\" \"\"\n";
    std::ofstream(dir_ / "big.krv") << text;
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Outcome {
    std::string out, err;
    std::string status;  // "exit N" or "signal N" of trellisor itself
  };

  // Runs `trellisor -nographics -files big.krv` in bash with its output into consumer; prefix
  // runs first in the same shell.
  Outcome run(const std::string& prefix, const std::string& consumer) {
    const std::string script =
        "cd '" + dir_.string() + "' && " + prefix +
        " env -u DISPLAY -u POSTPID krvtmp=/nonexistent HOME=. '" + bin() +
        "/trellisor' -nographics -files big.krv 2>err.txt | " + consumer +
        " > out.txt; s=${PIPESTATUS[0]}; if [ $s -gt 128 ]; then echo signal $((s-128)); else "
        "echo exit $s; fi > status.txt";
    const std::string cmd = "bash -c \"" + escape(script) + "\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << script;
    Outcome r{readFile(dir_ / "out.txt"), readFile(dir_ / "err.txt"),
              readFile(dir_ / "status.txt")};
    if (!r.status.empty()) r.status.pop_back();
    return r;
  }

  static std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') out.push_back('\\');
      out.push_back(c);
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(ConsoleOutput, EveryLineReachesAFileOrAPipeWhole) {
  // A slow reader takes the output in small pieces; no line may be cut or lost between them.
  for (const char* consumer : {"cat", "dd bs=509 status=none"}) {
    Outcome r = run("", consumer);
    EXPECT_EQ(r.status, "exit 0") << consumer << r.err;
    EXPECT_EQ(r.err, "") << consumer;
    std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), size_t(kDocuments)) << consumer;
    for (int i : {0, 1, kDocuments / 2, kDocuments - 1})
      EXPECT_TRUE(got[size_t(i)].ends_with("notes/note" + std::to_string(i) + ".txt"))
          << consumer << ": " << got[size_t(i)];
  }
}

TEST_F(ConsoleOutput, AReaderThatStopsEarlyEndsTheRunQuietly) {
  struct Case {
    const char* prefix;
    const char* statuses;  // what trellisor may end with
  };
  // At its default SIGPIPE ends trellisor as it ends any filter; ignored, the writes fail and
  // the rest of the listing is dropped.
  for (Case c : {Case{"", "exit 0|signal 13"}, Case{"trap '' PIPE;", "exit 0"}}) {
    Outcome r = run(c.prefix, "head -n 3");
    EXPECT_EQ(r.err, "") << c.prefix;
    EXPECT_NE((std::string("|") + c.statuses + "|").find("|" + r.status + "|"), std::string::npos)
        << c.prefix << ": " << r.status;
    std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 3u) << c.prefix;
    EXPECT_TRUE(got[2].ends_with("notes/note2.txt")) << got[2];
  }
}

}  // namespace
