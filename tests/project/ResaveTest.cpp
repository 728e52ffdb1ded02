// "trellisor -nographics -resave": migrating a system file end to end, its failures, and saves
// killed at random points.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <regex>
#include <thread>

#include "app/AtomicFile.h"
#include "project/ProjectTestUtil.h"
#include "project/ResaveCommand.h"

extern char** environ;

namespace krv {
namespace {

namespace fs = std::filesystem;

const std::string kOldSystem = std::string("KRV-SYSTEM-6.2\n") + test::kPlainSections +
                               "[LINKS]\nFile=demo.sli\n"
                               "[DIAGRAMS]\n0 1 Demo demo.ssy 0 0 Demo \"\"\n"
                               "1 38 Texts texts.krg 0 0 - \"\"\n"
                               "1 23 Texts %unconnected% 0 0 1 \"\"\n";
const std::string kGroup =
    "KRV-SYSTEM-6.2\n[DIAGRAMS]\n0 23 Texts %unconnected% 0 0 1 \"\"\n"
    "1 33 Notes notes.txt 0 0 \"\" \"\"\n";
const std::string kLinks =
    "Endpoints:\n1 (TEXT, notes.txt) \"see\" 1\n2 (SDL, demo.ssy, \"symbol 1\") \"Start\" 2\n"
    "Links:\n1 2 \"describes\"\n\"\"\n";

void writeOldSystem(const std::string& dir) {
  test::writeDiagram(dir + "/demo.ssy", "Demo", 1);
  test::writeText(dir + "/notes.txt", "<KRV_LINK_ENDPOINT_BEGIN 1>see<KRV_LINK_ENDPOINT_END>\n");
  test::writeText(dir + "/demo.krv", kOldSystem);
  test::writeText(dir + "/texts.krg", kGroup);
  test::writeText(dir + "/demo.sli", kLinks);
}

TEST(Resave, MigratesSystemGroupAndLinkFiles) {
  test::ScratchDir dir;
  writeOldSystem(dir.path);
  test::ProgramRun r = test::runTrellisor(dir.path, "-resave demo.krv");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "+ Opening system " + dir.path +
                "/demo.krv\n\nOpening 6.2 system file.\nThe system file will be saved in 6.3 "
                "format.\nProcessing link file " +
                dir.path + "/demo.sli...\n+ Open complete\n");
  const std::string system = test::readText(dir.path + "/demo.krv");
  EXPECT_TRUE(system.starts_with("KRV-SYSTEM-6.3\n")) << system;
  EXPECT_NE(system.find("File=demo.sli\n"), std::string::npos) << system;
  EXPECT_NE(system.find("\n1 38 Texts texts.krg 0 "), std::string::npos) << system;
  EXPECT_TRUE(test::readText(dir.path + "/texts.krg").starts_with("KRV-SYSTEM-6.3\n"));
  EXPECT_EQ(test::readText(dir.path + "/demo.sli"),
            "[ENDPOINTS]\n1 (TEXT, notes.txt) \"see\" 1\n2 (SDL, demo.ssy, \"symbol 1\") "
            "\"Start\" 2\n[LINKS]\n1 2 \"describes\"\n\"\"\n");

  // Now in the current format: a second run reports nothing and changes nothing but the time
  // stamp of the group file, which every save renews.
  auto withoutGroupStamp = [](std::string text) {
    const std::string key = "texts.krg 0 ";
    size_t at = text.find(key);
    if (at != std::string::npos) {
      size_t end = text.find(' ', at + key.size());
      text.replace(at + key.size(), end - (at + key.size()), "STAMP");
    }
    return text;
  };
  r = test::runTrellisor(dir.path, "-resave demo.krv");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("Opening 6.2"), std::string::npos) << r.out;
  EXPECT_EQ(withoutGroupStamp(test::readText(dir.path + "/demo.krv")), withoutGroupStamp(system));
}

TEST(Resave, FailuresExitWithTheReason) {
  test::ScratchDir dir;
  writeOldSystem(dir.path);
  test::ProgramRun r = test::runTrellisor(dir.path, "-resave missing.krv");
  EXPECT_EQ(r.exitCode, 1);
  const std::string missing = dir.path + "/missing.krv";
  EXPECT_TRUE(r.err.ends_with("when loading system file\n" + missing + ":\n" + missing +
                              ": No such file or directory\n"))
      << r.err;

  // The group file's place is taken by a directory: what it held cannot be read, so nothing is
  // written over it, and the run says so and fails.
  fs::remove(dir.path + "/texts.krg");
  fs::create_directory(dir.path + "/texts.krg");
  r = test::runTrellisor(dir.path, "-resave demo.krv");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Group file " + dir.path +
                       "/texts.krg not saved: it could not be read completely"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_directory(dir.path + "/texts.krg"));
  EXPECT_NE(test::readText(dir.path + "/demo.krv").find("texts.krg"), std::string::npos);
}

// A system file large enough that a save takes a while.
std::string largeOldSystem() {
  std::string text = std::string("KRV-SYSTEM-6.2\n") + test::kPlainSections + "[DIAGRAMS]\n";
  for (int root = 0; root < 300; ++root) {
    text += "0 1 Sys" + std::to_string(root) + " %unconnected% 0 0 Sys \"\"\n";
    for (int i = 0; i < 100; ++i)
      text += "1 5 \"Process " + std::to_string(i) + "\" %unconnected% 0 0 P \"\"\n";
  }
  return text;
}

pid_t spawnResave(const std::string& path) {
  const std::string program = test::binDir() + "/trellisor";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {program, "-nographics", "-resave", path};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(Resave, KilledSaveLeavesOldOrNewFile) {
  test::ScratchDir dir;
  const std::string path = dir.path + "/big.krv";
  const std::string oldText = largeOldSystem();

  // One undisturbed run gives the new text and the length of a run.
  test::writeText(path, oldText);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = spawnResave(path);
  ASSERT_GT(pid, 0);
  int status = waitFor(pid);
  auto runTime = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string newText = test::readText(path);
  ASSERT_NE(newText, oldText);

  std::mt19937 random(20261212);
  std::uniform_int_distribution<long long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count());
  int old = 0, renewed = 0;
  for (int kill = 0; kill < 40; ++kill) {
    test::writeText(path, oldText);
    pid = spawnResave(path);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, SIGKILL);
    (void)waitFor(pid);
    const std::string now = test::readText(path);
    ASSERT_TRUE(now == oldText || now == newText)
        << "kill " << kill << " left a file of " << now.size() << " bytes";
    (now == oldText ? old : renewed)++;
  }
  RecordProperty("old", old);
  RecordProperty("new", renewed);
}

// Where the fault strikes: at which step of a file's write, in which write of the save, and
// whether the step fails (the save must report it) or the process ends there (a crash).
struct Fault {
  AtomicWriteStep step = AtomicWriteStep::kTemporaryWritten;
  int write = 1;
  bool crash = false;
  int seen = 0;
};
Fault gFault;
constexpr int kCrashed = 42;

bool faultProbe(AtomicWriteStep step) {
  if (step != gFault.step || ++gFault.seen != gFault.write) return true;
  if (gFault.crash) ::_exit(kCrashed);
  return false;
}

// The resave runs in a child process with the fault armed; its exit code tells what happened:
// kCrashed, or 100 when the armed write was reached plus 1 when the save said it succeeded.
int resaveWithFault(const std::string& path, Fault fault) {
  pid_t pid = ::fork();
  if (pid == 0) {
    gFault = fault;
    setAtomicWriteProbe(faultProbe);
    KWStringOutputStream log, err;
    int status = runResaveCommand(path, log, err);
    ::_exit((gFault.seen >= gFault.write ? 100 : 0) + (status == 2 ? 1 : 0));
  }
  int status = waitFor(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every step of every file the save writes, failing and crashing: each file is afterwards
// either its old or its new text, whole, and a failed step is never reported as success.
TEST(Resave, FaultAtEachStepOfEachWriteLeavesOldOrNewFiles) {
  test::ScratchDir dir;
  const std::vector<std::string> files = {"demo.krv", "texts.krg", "demo.sli"};
  // The system file records the group file's time, which moves with the second the group
  // file was written in: a whole save is any save with its own time stamp.
  auto snapshot = [&] {
    std::vector<std::string> texts;
    for (const std::string& f : files)
      texts.push_back(std::regex_replace(test::readText(dir.path + "/" + f),
                                         std::regex("( 38 Texts texts.krg 0 )[0-9]+"), "$1T"));
    return texts;
  };
  writeOldSystem(dir.path);
  const std::vector<std::string> before = snapshot();
  KWStringOutputStream log, err;
  ASSERT_EQ(runResaveCommand(dir.path + "/demo.krv", log, err), 2) << err.str();
  const std::vector<std::string> after = snapshot();
  ASSERT_NE(before[0], after[0]);

  const AtomicWriteStep steps[] = {AtomicWriteStep::kTemporaryWritten,
                                   AtomicWriteStep::kBeforeRename,
                                   AtomicWriteStep::kBeforeDirectorySync};
  int reached = 0;
  for (AtomicWriteStep step : steps) {
    for (bool crash : {false, true}) {
      for (int write = 1; write <= static_cast<int>(files.size()); ++write) {
        std::string what = "step " + std::to_string(static_cast<int>(step)) + " write " +
                           std::to_string(write) + (crash ? " crash" : " fail");
        writeOldSystem(dir.path);
        int code = resaveWithFault(dir.path + "/demo.krv", Fault{step, write, crash});
        const std::vector<std::string> now = snapshot();
        for (size_t i = 0; i < files.size(); ++i)
          EXPECT_TRUE(now[i] == before[i] || now[i] == after[i])
              << what << ": " << files[i] << " is torn (" << now[i].size() << " bytes)";
        if (code == kCrashed) {
          ++reached;
          continue;
        }
        ASSERT_GE(code, 0) << what;
        if (code < 100) continue;  // the save writes fewer files than that
        ++reached;
        bool failedBeforeRename = step != AtomicWriteStep::kBeforeDirectorySync;
        EXPECT_EQ(code == 101, !failedBeforeRename)
            << what << ": reported as " << (code == 101 ? "saved" : "failed");
      }
    }
  }
  // Every step of at least the system file's write was reached, failing and crashing.
  EXPECT_GE(reached, 6);
}

// A save writes the header-import keys the user's settings do not hold, or all of them with
// Trellisor*AllPreferences: opening the saved system again warns only of settings the file
// itself changes, so a system saved here does not warn at every open after.
TEST(Resave, RetiredImportWarningOnlyForSettingsTheFileChanges) {
  const std::string warning = "Warning: H2SDL is not supported in this version.";
  struct Case {
    const char* preferences;
    const char* section;
    bool warns;
  };
  const Case cases[] = {
      {"", "", false},
      {"Trellisor*AllPreferences: on\n", "", false},
      {"Trellisor*AllPreferences: on\nTrellisor*H2SDLPreprocessor: cpp\n", "", false},
      {"Trellisor*H2SDLTranslateEnum: off\n", "", false},
      {"", "[H2SDLOPTIONS]\nPreprocessor=cpp\n", true},
      {"Trellisor*AllPreferences: on\n", "[H2SDLOPTIONS]\nUseFullPath=False\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preferences) + c.section);
    test::ScratchDir dir;
    fs::create_directories(dir.path + "/home");
    test::writeText(dir.path + "/home/.krvpref", c.preferences);
    test::writeText(dir.path + "/s.krv", std::string("KRV-SYSTEM-6.3\n") + test::kPlainSections +
                                             c.section +
                                             "[DIAGRAMS]\n0 5 P %unconnected% 0 0 P \"\"\n");
    const std::string env = "-u KRVPREF -u quorvanix HOME=" + dir.path + "/home";
    for (int round = 1; round <= 3; ++round) {
      test::ProgramRun r = test::runTrellisor(dir.path, "-resave s.krv", env);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out.find(warning) != std::string::npos, c.warns)
          << "round " << round << ":\n"
          << r.out << test::readText(dir.path + "/s.krv");
    }
  }
}

}  // namespace
}  // namespace krv
