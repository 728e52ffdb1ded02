// A diagram file written by a process that stops at any point keeps its old contents whole:
// updates go to a copy that only a finished close puts in the file's place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "diagram/SDLObject.h"
#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> pattern(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

std::vector<std::uint8_t> readComponent(const std::string& path, const char* name) {
  SDLObject object;
  std::string err, docName;
  int type = 0, version = 0;
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(object.openForReading(path, &docName, &type, &version, &err)) << err;
  EXPECT_TRUE(object.readSequenceBytes(9, name, &bytes, &err)) << name << ": " << err;
  EXPECT_TRUE(object.close(&err)) << err;
  return bytes;
}

// A child process opens the file for update, rewrites two components, and ends either before
// its close (as a killed writer does) or after it.
int updateInChild(const std::string& path, bool closeFirst) {
  pid_t pid = ::fork();
  if (pid == 0) {
    SDLObject object;
    std::string err;
    if (!object.openForUpdate(path, kSDKeepFileVersion, &err)) ::_exit(2);
    if (!object.writeSequenceBytes(9, "First", pattern(30000, 7), &err)) ::_exit(3);
    if (!object.writeSequenceBytes(9, "Second", pattern(500, 9), &err)) ::_exit(4);
    if (closeFirst && !object.close(&err)) ::_exit(5);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StorageCrash, WriterStoppedBeforeItsCloseLeavesTheOldFile) {
  test::ScratchDir dir;
  const std::string path = dir.file("d.sbk");
  {
    SDLObject object;
    std::string err;
    ASSERT_TRUE(object.create(path, "D", 2, 21, StorageEncoding::kBinary, &err)) << err;
    ASSERT_TRUE(object.writeSequenceBytes(9, "First", pattern(20000, 1), &err)) << err;
    ASSERT_TRUE(object.writeSequenceBytes(9, "Second", pattern(900, 2), &err)) << err;
    ASSERT_TRUE(object.close(&err)) << err;
  }
  const std::string before = test::readText(path);
  ASSERT_EQ(updateInChild(path, false), 0);
  EXPECT_EQ(test::readText(path), before) << "a stopped writer changed the file";
  ASSERT_EQ(updateInChild(path, true), 0);
  EXPECT_EQ(readComponent(path, "First"), pattern(30000, 7));
  EXPECT_EQ(readComponent(path, "Second"), pattern(500, 9));
  // The copy of the stopped writer is gone with the next update; nothing else is left over.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path)) files += entry.is_regular_file();
  EXPECT_LE(files, 2);
}

// krvstore put killed at random moments: the component holds the old or the new bytes, never a
// mixture (before, 16 of 30 kills left one).
TEST(StorageCrash, KilledKrvstorePutLeavesOldOrNewBytes) {
  test::ScratchDir dir;
  const std::string path = dir.file("d.sbk");
  const std::string krvstore = test::program("krvstore");
  auto runShell = [](const std::string& cmd) { return std::system(cmd.c_str()); };
  ASSERT_EQ(runShell(krvstore + " create " + path + " D 2 21"), 0);
  std::string oldBytes(200000, 'o'), newBytes(200000, 'n');
  test::writeText(dir.file("old"), oldBytes);
  test::writeText(dir.file("new"), newBytes);
  ASSERT_EQ(runShell(krvstore + " put " + path + " 9 Body < " + dir.file("old")), 0);
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> delay(0, 40000);
  int old = 0, renewed = 0;
  for (int kill = 0; kill < 30; ++kill) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c",
              (krvstore + " put " + path + " 9 Body < " + dir.file("new")).c_str(), nullptr);
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::vector<std::uint8_t> now = readComponent(path, "Body");
    std::string text(now.begin(), now.end());
    ASSERT_TRUE(text == oldBytes || text == newBytes) << "kill " << kill << " tore the component";
    (text == oldBytes ? old : renewed)++;
    if (text == newBytes) {
      ASSERT_EQ(runShell(krvstore + " put " + path + " 9 Body < " + dir.file("old")), 0);
    }
  }
  RecordProperty("old", old);
  RecordProperty("new", renewed);
}

}  // namespace
}  // namespace krv
