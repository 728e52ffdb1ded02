// krvstore end to end: the program in build/bin builds and reads real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/Programs.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// The exit code of krvstore and everything it wrote to standard output and standard error.
struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

using krv::test::readText;
using krv::test::writeText;

class KrvstoreTest : public ::testing::Test {
 protected:
  void SetUp() override { tool_ = krv::test::program("krvstore"); }

  // Runs krvstore with args (each quoted for the shell) and optional standard input.
  Result run(const std::vector<std::string>& args, const std::string& input = "") {
    // The stdin file is written even when input is empty, because the command always redirects
    // from it.
    writeText(dir_ / "stdin", input);
    std::string cmd = "cd '" + dir_.string() + "' && '" + tool_.string() + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " < stdin > stdout 2> stderr";
    // std::system returns a wait status, and WEXITSTATUS takes the exit code from it. Both outputs
    // are read back from files in the scratch folder.
    int status = std::system(cmd.c_str());
    return {WEXITSTATUS(status), readText(dir_ / "stdout"), readText(dir_ / "stderr")};
  }

  // scratch_ is declared before dir_ and members are initialised in declaration order, so
  // scratch_.path is ready when dir_ is built from it.
  krv::test::ScratchDir scratch_;
  fs::path tool_, dir_{scratch_.path};
};

TEST_F(KrvstoreTest, CreateInfoAndList) {
  // The arguments are file, name, type and version, with an optional --ascii. info then reports
  // revision 2.
  ASSERT_EQ(run({"create", "a.sbk", "Block1", "2", "21"}).exitCode, 0);
  ASSERT_EQ(run({"create", "b.sbk", "Block1", "2", "14", "--ascii"}).exitCode, 0);
  EXPECT_EQ(run({"info", "a.sbk"}).out,
            "name: Block1\ntype: 2\nversion: 21\nencoding: binary\nrevision: 2\n");
  EXPECT_EQ(run({"info", "b.sbk"}).out,
            "name: Block1\ntype: 2\nversion: 14\nencoding: ascii\nrevision: 2\n");
  ASSERT_EQ(run({"put", "a.sbk", "9", "zeta"}, "z").exitCode, 0);
  ASSERT_EQ(run({"put", "a.sbk", "10", "!%()SDL_Overview"}, "o").exitCode, 0);
  ASSERT_EQ(run({"put", "a.sbk", "8", "!%()Virtuality"}, "1\n").exitCode, 0);
  // ls lists by type and then by name. "!%()Virtuality" sorts before "ObjectName" because '!'
  // (0x21) is below 'O' (0x4F).
  EXPECT_EQ(run({"ls", "a.sbk"}).out,
            "8 !%()Virtuality\n8 ObjectName\n8 ObjectType\n9 zeta\n10 !%()SDL_Overview\n");
  EXPECT_EQ(run({"cat", "a.sbk", "8", "!%()Virtuality"}).out, "1\n");
  // info is unchanged after the puts, with revision still 2.
  EXPECT_EQ(run({"info", "a.sbk"}).out,
            "name: Block1\ntype: 2\nversion: 21\nencoding: binary\nrevision: 2\n");
}

TEST_F(KrvstoreTest, BytesRoundTripInBothEncodings) {
  std::string bytes;
  // All 256 byte values must come back unchanged in both encodings.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (const char* flag : {"", "--ascii"}) {
    std::vector<std::string> create = {"create", "f.ssy", "S", "1", "21"};
    // The empty flag is skipped so the binary case passes no extra argument.
    if (*flag) create.push_back(flag);
    ASSERT_EQ(run(create).exitCode, 0);
    ASSERT_EQ(run({"put", "f.ssy", "17", "raw"}, bytes).exitCode, 0);
    EXPECT_EQ(run({"cat", "f.ssy", "17", "raw"}).out, bytes) << flag;
    // A second put replaces the whole content rather than overwriting a prefix, so only "xy" comes
    // back.
    ASSERT_EQ(run({"put", "f.ssy", "17", "raw"}, "xy").exitCode, 0);
    EXPECT_EQ(run({"cat", "f.ssy", "17", "raw"}).out, "xy") << flag;
  }
}

// The text fixture goes in with put-tree, comes out of tree unchanged, and tree then put-tree
// into another file (of the other encoding) reproduces the sequence bytes exactly.
TEST_F(KrvstoreTest, TreeAndPutTreeReproduceTheBytes) {
  // The fixture's first line is a comment that tree does not reproduce, so the expected output is
  // the fixture from its second line on.
  const std::string fixture = readText(KRV_SOURCE_DIR "/tests/diagram/fixtures/pageorder.tree");
  ASSERT_EQ(run({"create", "a.sbk", "B", "2", "21"}).exitCode, 0);
  ASSERT_EQ(run({"create", "b.sbk", "B", "2", "21", "--ascii"}).exitCode, 0);
  Result put = run({"put-tree", "a.sbk", "9", "!%()PageOrder"}, fixture);
  ASSERT_EQ(put.exitCode, 0) << put.err;
  Result tree = run({"tree", "a.sbk", "9", "!%()PageOrder"});
  ASSERT_EQ(tree.exitCode, 0) << tree.err;
  std::string withoutComment = fixture.substr(fixture.find('\n') + 1);
  EXPECT_EQ(tree.out, withoutComment);
  // The text from tree, put into the ascii file, must give the same sequence bytes as the binary
  // file built from the fixture.
  ASSERT_EQ(run({"put-tree", "b.sbk", "9", "!%()PageOrder"}, tree.out).exitCode, 0);
  std::string a = run({"cat", "a.sbk", "9", "!%()PageOrder"}).out;
  std::string b = run({"cat", "b.sbk", "9", "!%()PageOrder"}).out;
  EXPECT_EQ(a, b);
  // The sequence opens with the attribute list '(' and an attribute marker '!', and it ends with
  // the end-of-information byte '}'.
  EXPECT_EQ(a.substr(0, 3), std::string("(!\x06", 3));
  EXPECT_EQ(a.back(), '}');
}

TEST_F(KrvstoreTest, FailuresExitOneWithTheStatusText) {
  ASSERT_EQ(run({"create", "a.ssy", "S", "1", "21"}).exitCode, 0);
  // The file is long enough to hold a header but is not a storage file, so info reports "No SDL
  // object".
  writeText(dir_ / "plain.txt", "not a storage file, but long enough to have a header");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string err;
  } cases[] = {
      {{"cat", "a.ssy", "9", "nothing"}, "", "krvstore: a.ssy: Nonexisting component\n"},
      {{"rm", "a.ssy", "9", "nothing"}, "", "krvstore: a.ssy: Nonexisting component\n"},
      {{"info", "plain.txt"}, "", "krvstore: plain.txt: No SDL object\n"},
      {{"info", "missing.ssy"}, "", "krvstore: missing.ssy: No such file or directory\n"},
      {{"put", "a.ssy", "11", "x"}, "", "krvstore: a.ssy: Wrong or illegal type\n"},
      {{"put", "a.ssy", "8", std::string(51, 'n')},
       "v",
       "krvstore: a.ssy: Illegal component name, too long\n"},
      {{"put-tree", "a.ssy", "9", "t"},
       "node 1 {\n",
       "krvstore: a.ssy: line 1: missing \"}\" at the end\n"},
      {{"create", "b.ssy", "", "1", "21"}, "", "krvstore: b.ssy: Illegal value\n"},
  };
  // Each failure exits with 1 and writes "krvstore: FILE: " followed by the status text. The
  // put-tree case keeps the parser's "line N:" prefix.
  for (const Case& c : cases) {
    Result r = run(c.args, c.input);
    EXPECT_EQ(r.exitCode, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  // An unknown command is named first, and the usage text follows.
  Result usage = run({"frobnicate"});
  EXPECT_EQ(usage.exitCode, 1);
  EXPECT_TRUE(
      usage.err.starts_with("krvstore: unknown command frobnicate\n"
                            "usage: krvstore info FILE\n"))
      << usage.err;
}

}  // namespace

// A damaged name slot makes the storage layer remark on it; the remark goes to standard error,
// so that what a script reads from standard output stays the listing it asked for.
TEST_F(KrvstoreTest, StorageRemarksStayOffStandardOutput) {
  // An ascii file is used, so the name slot shows up as text in the raw file.
  ASSERT_EQ(run({"create", "c.sbk", "Block1", "2", "14", "--ascii"}).exitCode, 0);
  ASSERT_EQ(run({"put", "c.sbk", "8", "Remark"}, "text").exitCode, 0);
  std::string bytes = readText(dir_ / "c.sbk");
  // Finds the stored name in the raw bytes. The slot starts at this offset.
  size_t at = bytes.find("Remark\n");
  ASSERT_NE(at, std::string::npos);
  // The name slot is 51 bytes: the name, a line feed, filler and a closing line feed.
  for (size_t i = at; i < at + 51 && i < bytes.size(); ++i)
    if (bytes[i] == '\n') bytes[i] = ' ';
  // With the line feeds inside the slot turned into spaces, the slot no longer has its expected
  // layout.
  writeText(dir_ / "c.sbk", bytes);
  Result r = run({"ls", "c.sbk"});
  // The storage layer's remark must reach standard error with its exact wording, and none of it
  // may reach standard output. The listing must still name the component.
  EXPECT_NE(r.err.find("Error mybe ocured in SDGetName"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("8 Remark"), std::string::npos) << r.out;
}
