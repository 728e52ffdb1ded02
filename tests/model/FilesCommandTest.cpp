// Runs "trellisor -nographics -files" as a user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/ModelTestUtil.h"
#include "support/Programs.h"

namespace krv {
namespace {

// The system files of these tests name documents under $KRVDOCS.
test::ProgramRun runInDir(const std::string& dir, const std::string& args) {
  // Each run sets KRVDOCS=/srv/docs, so $KRVDOCS/notes.txt lists as /srv/docs/notes.txt.
  return test::runTrellisor(dir, args, "KRVDOCS=/srv/docs");
}

TEST(FilesCommand, ListsDocumentFilesInTreeOrder) {
  test::ScratchDir dir;
  std::filesystem::create_directories(dir.path + "/proj/sys");
  std::filesystem::create_directories(dir.path + "/elsewhere");
  test::writeText(dir.path + "/proj/sys/demo.krv",
                  "KRV-SYSTEM-6.3\n[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n"
                  "[MAKEOPTIONS]\n[DIAGRAMS]\n"
                  "0 1 Demo demo.sdl 0 0 Demo \"\"\n"
                  "1 2 \"Block A\" \"blocks/block a.sdl\" 0 0 \"Block A\" \"\"\n"
                  "2 5 P %unconnected% 0 0 P \"\"\n"
                  "2 1005 inst \"\" \"\" 0\n"
                  "1 33 Notes $KRVDOCS/notes.txt 0 0 \"\" \"\"\n"
                  "1 22 Lib - 0 0 \"\"\n"
                  "0 16 M ../msc/m.msc 0 0 - \"\"\n");
  // Run from a sibling directory: relative document names resolve against the system file's
  // directory, so ../msc/m.msc becomes proj/msc/m.msc. The %unconnected%, empty and "-" file names
  // give no line.
  test::ProgramRun r = runInDir(dir.path + "/elsewhere", "-files ../proj/sys/demo.krv");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string sys = dir.path + "/proj/sys";
  EXPECT_EQ(r.out, sys + "/demo.sdl\n" + sys + "/blocks/block a.sdl\n/srv/docs/notes.txt\n" +
                       dir.path + "/proj/msc/m.msc\n");

  // The short form from the project directory must print the same list.
  test::ProgramRun same = runInDir(dir.path + "/proj", "-f sys/demo.krv");
  EXPECT_EQ(same.out, r.out) << "the current directory does not matter";
}

TEST(FilesCommand, FileThatIsNotASystemFails) {
  test::ScratchDir dir;
  test::writeText(dir.path + "/plain.txt", "hello\n");
  test::ProgramRun r = runInDir(dir.path, "-files plain.txt");
  // A file without the system tag exits with 1 and nothing on standard output; a missing file
  // reports the system error text.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Unrecognized file format: KRV-SYSTEM-* tag not present.\n"),
            std::string::npos)
      << r.err;
  test::ProgramRun missing = runInDir(dir.path, "-files nothing.krv");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("nothing.krv: No such file or directory"), std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace krv
