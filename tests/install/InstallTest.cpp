// What an installed Trellisor brings: manual pages that render and name every option the
// programs accept, and a Debian package that holds the programs, pages, resources and desktop
// files, declares what it needs, and runs from where it is unpacked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The page as a reader sees it, in plain ASCII, without hyphenation or justification, so that
// every word stands whole.
test::ShellRun render(const std::string& page) {
  return test::runShell("LC_ALL=C MANWIDTH=200 man --warnings -E ascii --nh --nj -l " +
                        quote(page) + " | col -b");
}

// The options and command words a program's usage names: "-port", "--ascii", "send", "put-tree".
std::set<std::string> wordsOfUsage(const std::string& program, const std::string& usage) {
  std::set<std::string> words;
  static const std::regex option(R"((^|[\s\[(|,])(--?[a-z][a-z0-9-]*))");
  for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
    words.insert((*it)[2]);
  // Commands: the word after the program's name (krvstore) or a line's first indented word
  // (krvmsg).
  const std::regex command("(?:^|\\n)(?:(?:usage: )?\\s*" + program +
                           " ([a-z][a-z-]+)|  ([a-z][a-z-]+) )");
  for (std::sregex_iterator it(usage.begin(), usage.end(), command), end; it != end; ++it)
    words.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
  return words;
}

TEST(ManualPages, RenderAndNameEveryOptionTheProgramAccepts) {
  for (const char* name : {"trellisor", "virodezadu", "krvmsg", "krvstore"}) {
    std::string page = KRV_SOURCE_DIR "/man/" + std::string(name) + ".1";
    test::ShellRun shown = render(page);
    ASSERT_EQ(shown.code, 0) << name << shown.out;
    EXPECT_EQ(shown.out.find("warning"), std::string::npos) << name << shown.out;
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "SEE ALSO"})
      EXPECT_NE(shown.out.find("\n" + std::string(section) + "\n"), std::string::npos)
          << name << " has no " << section;
    test::ShellRun usage = test::runShell("env -u DISPLAY " + program(name) + " -h");
    ASSERT_EQ(usage.code, 0) << usage.out;
    std::set<std::string> words = wordsOfUsage(name, usage.out);
    EXPECT_GT(words.size(), 2u) << usage.out;
    for (const std::string& word : words) {
      std::regex whole("(^|[^a-z-])" + std::regex_replace(word, std::regex("-"), "\\-") +
                       "($|[^a-z-])");
      EXPECT_TRUE(std::regex_search(shown.out, whole))
          << name << "(1) does not mention " << word << " of its usage";
    }
  }
}

// Builds the package from this build, looks into it, and runs the program it unpacks.
TEST(DebianPackage, HoldsTheProgramsAndRunsWhereUnpacked) {
  if (test::runShell("command -v dpkg-deb && command -v cpack").code != 0)
    GTEST_SKIP() << "no dpkg-deb";
  ScratchDir dir;
  test::ShellRun made = test::runShell(
      "cd " + quote(dir.path) +
      " && cpack -G DEB --config " KRV_BINARY_DIR "/CPackConfig.cmake -B " + quote(dir.path));
  ASSERT_EQ(made.code, 0) << made.out;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(dir.path))
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  ASSERT_FALSE(deb.empty()) << made.out;

  test::ShellRun contents = test::runShell("dpkg-deb --contents " + quote(deb));
  ASSERT_EQ(contents.code, 0) << contents.out;
  for (const char* file :
       {"./usr/bin/trellisor", "./usr/bin/virodezadu", "./usr/bin/krvmsg", "./usr/bin/krvstore",
        "./usr/share/man/man1/trellisor.1.gz", "./usr/share/man/man1/virodezadu.1.gz",
        "./usr/share/man/man1/krvmsg.1.gz", "./usr/share/man/man1/krvstore.1.gz",
        "./etc/X11/app-defaults/KRV", "./usr/share/applications/trellisor.desktop",
        "./usr/share/pixmaps/trellisor.xpm", "./usr/share/icons/hicolor/32x32/apps/trellisor.png",
        "./usr/share/doc/trellisor/user-guide.md",
        "./usr/share/doc/trellisor/examples/demo/demo.krv"})
    EXPECT_NE(contents.out.find(std::string(file) + "\n"), std::string::npos)
        << file << " is not in the package\n"
        << contents.out;
  test::ShellRun depends = test::runShell("dpkg-deb --field " + quote(deb) + " Package Depends");
  EXPECT_NE(depends.out.find("Package: trellisor\n"), std::string::npos) << depends.out;
  for (const char* library : {"libxm4", "libxt6", "libx11-6", "libpng16-16", "libexpat1"})
    EXPECT_NE(depends.out.find(library), std::string::npos) << depends.out;

  // Unpacked into a scratch root: the programs run, and the demo that came with it lists its
  // files; the installed page renders.
  std::string root = dir.path + "/root";
  ASSERT_EQ(test::runShell("dpkg-deb -x " + quote(deb) + " " + quote(root)).code, 0);
  test::ShellRun help =
      test::runShell("env -u DISPLAY " + quote(root + "/usr/bin/trellisor") + " -h");
  EXPECT_EQ(help.code, 0) << help.out;
  EXPECT_TRUE(help.out.starts_with("usage: trellisor")) << help.out;
  test::ShellRun files =
      test::runShell("cd " + quote(root + "/usr/share/doc/trellisor/examples/demo") +
                     " && env -u DISPLAY HOME=" + quote(dir.path) + " " +
                     quote(root + "/usr/bin/trellisor") + " -nographics -files demo.krv");
  EXPECT_EQ(files.code, 0) << files.out;
  EXPECT_NE(files.out.find("controller.spr"), std::string::npos) << files.out;
  // The windows and the drawing of page images come from a module under the library directory,
  // found from where the program is unpacked: an HTML export draws its pages with it.
  EXPECT_TRUE(std::regex_search(contents.out,
                                std::regex(R"(\./usr/lib/(.+/)?trellisor/trellisor-x11\.so\n)")))
      << contents.out;
  std::string demo = root + "/usr/share/doc/trellisor/examples/demo";
  fs::create_directories(dir.path + "/web");
  test::ShellRun web =
      test::runShell("cd " + quote(demo) + " && env -u DISPLAY HOME=" + quote(dir.path) + " " +
                     quote(root + "/usr/bin/trellisor") + " -nographics -export html " +
                     quote(dir.path + "/web") + " demo.krv");
  EXPECT_EQ(web.code, 0) << web.out;
  EXPECT_TRUE(fs::exists(dir.path + "/web/Controller.png")) << web.out;
  test::ShellRun page = render(root + "/usr/share/man/man1/trellisor.1.gz");
  EXPECT_EQ(page.code, 0) << page.out;
  EXPECT_NE(page.out.find("-nographics"), std::string::npos) << page.out;
  std::string desktop = readText(root + "/usr/share/applications/trellisor.desktop");
  EXPECT_NE(desktop.find("\nExec=trellisor %f\n"), std::string::npos) << desktop;
  EXPECT_EQ(readText(root + "/etc/X11/app-defaults/KRV"),
            readText(KRV_SOURCE_DIR "/data/app-defaults/KRV"));
}

}  // namespace
}  // namespace krv::test
