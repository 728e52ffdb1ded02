// Runs "trellisor -nographics -files" as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "app/OutputStreams.h"
#include "model/ModelTestUtil.h"

namespace krv {
namespace {

struct ProgramRun {
  int exitCode;
  std::string out;
  std::string err;
};

ProgramRun runInDir(const std::string& dir, const std::string& args) {
  const char* bin = std::getenv("KRV_BIN");
  std::string trellisor = std::string(bin ? bin : KRV_BINARY_DIR "/bin") + "/trellisor";
  std::string errFile = dir + "/stderr.txt";
  std::string cmd = "cd " + quoteString(dir) + " && env -u DISPLAY KRVDOCS=/srv/docs " + trellisor +
                    " -nographics " + args + " 2>" + errFile;
  ProgramRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  return r;
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(FilesCommand, ListsDocumentFilesInTreeOrder) {
  test::ScratchDir dir;
  std::filesystem::create_directories(dir.path + "/proj/sys");
  std::filesystem::create_directories(dir.path + "/elsewhere");
  writeFile(dir.path + "/proj/sys/demo.krv",
            "KRV-SYSTEM-6.3\n[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n"
            "[MAKEOPTIONS]\n[DIAGRAMS]\n"
            "0 1 Demo demo.sdl 0 0 Demo \"\"\n"
            "1 2 \"Block A\" \"blocks/block a.sdl\" 0 0 \"Block A\" \"\"\n"
            "2 5 P %unconnected% 0 0 P \"\"\n"
            "2 1005 inst \"\" \"\" 0\n"
            "1 33 Notes $KRVDOCS/notes.txt 0 0 \"\" \"\"\n"
            "1 22 Lib - 0 0 \"\"\n"
            "0 16 M ../msc/m.msc 0 0 - \"\"\n");
  ProgramRun r = runInDir(dir.path + "/elsewhere", "-files ../proj/sys/demo.krv");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string sys = dir.path + "/proj/sys";
  EXPECT_EQ(r.out, sys + "/demo.sdl\n" + sys + "/blocks/block a.sdl\n/srv/docs/notes.txt\n" +
                       dir.path + "/proj/msc/m.msc\n");

  ProgramRun same = runInDir(dir.path + "/proj", "-f sys/demo.krv");
  EXPECT_EQ(same.out, r.out) << "the current directory does not matter";
}

TEST(FilesCommand, FileThatIsNotASystemFails) {
  test::ScratchDir dir;
  writeFile(dir.path + "/plain.txt", "hello\n");
  ProgramRun r = runInDir(dir.path, "-files plain.txt");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Unrecognized file format: KRV-SYSTEM-* tag not present.\n"),
            std::string::npos)
      << r.err;
  ProgramRun missing = runInDir(dir.path, "-files nothing.krv");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("nothing.krv: No such file or directory"), std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace krv
