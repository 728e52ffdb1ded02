// Saving a system that has group files: under a new name elsewhere, unchanged, and after a
// group file could not be read whole. No file of the original may change that should not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/OutputStreams.h"
#include "model/ModelTestUtil.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

using test::readText;
using test::writeText;

constexpr const char* kSystem =
    "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 Demo demo.ssy 0 0 Demo \"\"\n"
    "1 38 Texts documents.krg 0 0 - \"\"\n"
    "1 23 Texts %unconnected% 0 0 1 \"\"\n";
constexpr const char* kGroup =
    "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 23 Texts %unconnected% 0 0 1 \"\"\n"
    "1 33 Notes notes.txt 0 0 \"\" \"\"\n";

struct Loaded {
  KRVSystem system;
  KWStringOutputStream log;
  bool ok = false;
};

void load(Loaded& l, const std::string& path) {
  std::string messages;
  l.ok = loadSystemFile(path, l.system, true, l.log, &messages) == SystemReadStatus::kRead;
}

std::string fileOf(const KRVSystem& system, const std::string& name) {
  std::string file;
  system.walk([&](KRVNode& n) {
    if (n.name() == name && n.isFileNode()) file = static_cast<OFileNode&>(n).fileName();
    return true;
  });
  return file;
}

class GroupFileSave : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = dir_.path + "/demo";
    fs::create_directories(demo_);
    fs::create_directories(dir_.path + "/other");
    writeText(demo_ + "/demo.krv", kSystem);
    // A group file as a save writes it, with the time stamp recorded in the system file.
    Loaded first;
    load(first, demo_ + "/demo.krv");
    ASSERT_TRUE(first.ok) << first.log.str();
    writeText(demo_ + "/notes.txt", "notes\n");
    writeText(demo_ + "/documents.krg", kGroup);
    Loaded second;
    load(second, demo_ + "/demo.krv");
    std::string err;
    ASSERT_TRUE(saveSystemFile(second.system, demo_ + "/demo.krv", &err)) << err;
    systemText_ = readText(demo_ + "/demo.krv");
    groupText_ = readText(demo_ + "/documents.krg");
  }
  test::ScratchDir dir_;
  std::string demo_, systemText_, groupText_;
};

// Save As into another directory writes the copy's own group file there and leaves every file
// of the original as it was; both systems then open and save again without a change.
TEST_F(GroupFileSave, SaveAsElsewhereLeavesTheOriginalAlone) {
  Loaded original;
  load(original, demo_ + "/demo.krv");
  ASSERT_TRUE(original.ok) << original.log.str();
  std::string err;
  ASSERT_TRUE(saveSystemFile(original.system, dir_.path + "/other/x.krv", &err)) << err;
  EXPECT_EQ(readText(demo_ + "/demo.krv"), systemText_);
  EXPECT_EQ(readText(demo_ + "/documents.krg"), groupText_);
  ASSERT_TRUE(fs::exists(dir_.path + "/other/documents.krg"));
  EXPECT_NE(readText(dir_.path + "/other/documents.krg").find("../demo/notes.txt"),
            std::string::npos)
      << readText(dir_.path + "/other/documents.krg");

  for (const std::string& path : {demo_ + "/demo.krv", dir_.path + "/other/x.krv"}) {
    Loaded again;
    load(again, path);
    ASSERT_TRUE(again.ok) << path << again.log.str();
    EXPECT_EQ(fileOf(again.system, "Notes"), demo_ + "/notes.txt") << path;
    std::string before = readText(path);
    ASSERT_TRUE(saveSystemFile(again.system, path, &err)) << path << err;
    EXPECT_EQ(readText(path), before) << path;
  }
  EXPECT_EQ(readText(demo_ + "/demo.krv"), systemText_);
  EXPECT_EQ(readText(demo_ + "/documents.krg"), groupText_);
}

// Saving an unchanged system leaves every byte, and the group file's time, as they were.
TEST_F(GroupFileSave, UnchangedSystemChangesNoFile) {
  struct stat before {};
  ASSERT_EQ(::stat((demo_ + "/documents.krg").c_str(), &before), 0);
  timespec past[2] = {{1000000000, 0}, {1000000000, 0}};  // an old time, as git leaves it
  ASSERT_EQ(::utimensat(AT_FDCWD, (demo_ + "/documents.krg").c_str(), past, 0), 0);
  Loaded l;
  load(l, demo_ + "/demo.krv");
  std::string err;
  ASSERT_TRUE(saveSystemFile(l.system, demo_ + "/demo.krv", &err)) << err;
  const std::string stamped = readText(demo_ + "/demo.krv");
  Loaded again;
  load(again, demo_ + "/demo.krv");
  ASSERT_TRUE(saveSystemFile(again.system, demo_ + "/demo.krv", &err)) << err;
  EXPECT_EQ(readText(demo_ + "/demo.krv"), stamped);
  struct stat after {};
  ASSERT_EQ(::stat((demo_ + "/documents.krg").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtime, 1000000000);
  EXPECT_EQ(readText(demo_ + "/documents.krg"), groupText_);
}

// A group file that cannot be read whole is never written back with less than it held.
TEST_F(GroupFileSave, DamagedGroupFileIsKeptAndReported) {
  struct Case {
    const char* what;
    std::string text;
  };
  std::string badTag = groupText_;
  badTag[2] = 'X';
  std::string badLevel = groupText_ + "7 33 Lost lost.txt 0 0 \"\" \"\"\n";
  for (const Case& c : {Case{"damaged tag", badTag}, Case{"bad tree level", badLevel}}) {
    writeText(demo_ + "/documents.krg", c.text);
    Loaded l;
    load(l, demo_ + "/demo.krv");
    std::string err;
    std::vector<std::string> keptBack;
    ASSERT_TRUE(saveSystemFile(l.system, demo_ + "/demo.krv", &err, &keptBack)) << err;
    EXPECT_EQ(readText(demo_ + "/documents.krg"), c.text) << c.what;
    ASSERT_EQ(keptBack.size(), 1u) << c.what;
    EXPECT_EQ(keptBack[0],
              "Group file " + demo_ + "/documents.krg not saved: it could not be read completely")
        << c.what;
    EXPECT_NE(readText(demo_ + "/demo.krv").find("documents.krg"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace krv
