// Packing a system into an archive and opening the archive again, through the real trellisor:
// what goes in, that it comes out byte for byte anywhere, that odd file names stay names, and
// that a crafted archive cannot write outside the directory it is unpacked into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

const std::string kDemo = KRV_SOURCE_DIR "/examples/demo";

// Output of a shell command.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The names an archive holds, as tar lists them.
std::set<std::string> archiveNames(const std::string& archive) {
  std::set<std::string> names;
  std::istringstream in(shell("tar -tzf " + quoteString(archive)));
  for (std::string line; std::getline(in, line);) names.insert(line);
  return names;
}

// -files of a system, each line with the system's directory taken off the front.
std::vector<std::string> relativeFiles(const std::string& work, const std::string& system,
                                       const std::string& dir) {
  ProgramRun r = runTrellisor(work, "-files " + quoteString(system));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> files;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(line.starts_with(dir + "/")) << line;
    files.push_back(line.substr(dir.size() + 1));
  }
  return files;
}

std::set<std::string> regularFilesBelow(const std::string& dir) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), dir).string());
  return files;
}

void copyDemo(const std::string& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(kDemo)) fs::copy(e.path(), to);
}

TEST(Pack, PackedDemoUnpacksElsewhereByteForByte) {
  ScratchDir scratch;
  const std::string work = scratch.file("work"), system = scratch.file("original");
  fs::create_directories(work);
  copyDemo(system);
  const std::string archive = scratch.file("elsewhere/demo.tgz");
  fs::create_directories(fs::path(archive).parent_path());

  ProgramRun pack = runTrellisor(work, "-pack " + archive + " " + system + "/demo.krv");
  ASSERT_EQ(pack.exitCode, 0) << pack.out << pack.err;
  EXPECT_NE(pack.out.find("\n\n+ Pack archive completed\n"), std::string::npos) << pack.out;
  // Paths are relative to the system's directory, so the archive unpacks anywhere.
  for (const std::string& name : archiveNames(archive))
    EXPECT_FALSE(name.starts_with("/") || name.starts_with("..")) << name;

  // Opening the archive unpacks it beside itself and opens the system inside.
  std::vector<std::string> before = relativeFiles(work, system + "/demo.krv", system);
  std::string unpacked = scratch.file("elsewhere/demo");
  std::vector<std::string> after = relativeFiles(work, archive, unpacked);
  EXPECT_EQ(after, before);
  EXPECT_FALSE(before.empty());

  // Every unpacked file is the original, and the system's own files came along.
  std::set<std::string> files = regularFilesBelow(unpacked);
  for (const char* own : {"demo.krv", "documents.krg", "demo.sli"}) EXPECT_TRUE(files.count(own));
  for (const std::string& f : before) EXPECT_TRUE(files.count(f)) << f;
  for (const std::string& f : files)
    EXPECT_EQ(readText(unpacked + "/" + f), readText(system + "/" + f)) << f;

  // A second open of the same archive does not write over the first: it takes a new directory.
  ProgramRun again = runTrellisor(work, "-files " + archive);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(fs::is_directory(scratch.file("elsewhere/demo-2")));
}

// The pack options (here from the user's preference file) choose the kinds of document; the
// system, group and link files go along with PackArchiveKrv.
TEST(Pack, PackOptionsChooseWhatGoesIn) {
  struct Case {
    const char* preference;
    std::vector<std::string> absent;
  };
  const std::vector<std::string> everything = {"demo.krv", "documents.krg", "demo.sli",
                                               "demo.ssy", "startup.msc",   "modes.ssc",
                                               "util.sun", "notes.txt",     "demo.h"};
  const Case cases[] = {
      {"", {}},
      {"Trellisor*Pack*MSC: off", {"startup.msc"}},
      {"Trellisor*Pack*UML: off", {"modes.ssc"}},
      {"Trellisor*Pack*Packages: off", {"util.sun"}},
      {"Trellisor*Pack*Header: off", {"demo.h"}},
      {"Trellisor*Pack*OtherText: off", {"notes.txt"}},
      {"Trellisor*Pack*OtherSDL: off", {"demo.ssy", "ctrl.sbk", "worker.spt"}},
      {"Trellisor*Pack*ArchiveKrv: off", {"demo.krv", "documents.krg", "demo.sli"}},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    writeText(scratch.file(".krvpref"), std::string(c.preference) + "\n");
    ProgramRun r =
        runTrellisor(scratch.path, "-pack " + scratch.file("d.tgz") + " " + kDemo + "/demo.krv",
                     "-u KRVPREF -u quorvanix HOME=" + scratch.path);
    ASSERT_EQ(r.exitCode, 0) << c.preference << r.err;
    std::set<std::string> names = archiveNames(scratch.file("d.tgz"));
    for (const std::string& f : everything) {
      bool expectAbsent = std::count(c.absent.begin(), c.absent.end(), f) > 0;
      EXPECT_EQ(names.count(f), expectAbsent ? 0u : 1u) << c.preference << ": " << f;
    }
    for (const std::string& f : c.absent) EXPECT_EQ(names.count(f), 0u) << c.preference << f;
  }
}

// Names with blanks, a newline, a leading dash, one that reads as a tar option, and one too long
// for a tar header are names, packed and unpacked as they are.
TEST(Pack, OddFileNamesAreNamesNotOptions) {
  ScratchDir scratch;
  const std::string dir = scratch.file("sys"), work = scratch.file("work");
  fs::create_directories(dir), fs::create_directories(work);
  const std::vector<std::string> odd = {"my notes.txt", "-dash.txt",
                                        "--checkpoint-action=exec=touch INJECTED.lst",
                                        "odd\nname.lst", std::string(130, 'n') + ".lst"};
  writeText(dir + "/s.krv",
            "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 23 Docs %unconnected% 0 0 1 \"\"\n"
            "1 33 Notes \"my notes.txt\" 0 0 \"\" \"\"\n1 33 Dash -dash.txt 0 0 \"\" \"\"\n");
  for (const std::string& f : odd) writeText(dir + "/" + f, "contents of " + f + "\n");

  ProgramRun pack = runTrellisor(work, "-pack " + scratch.file("s.tgz") + " " + dir + "/s.krv");
  ASSERT_EQ(pack.exitCode, 0) << pack.out << pack.err;
  EXPECT_FALSE(fs::exists(work + "/INJECTED.lst"));
  EXPECT_FALSE(fs::exists(dir + "/INJECTED.lst"));
  ProgramRun open = runTrellisor(work, "-files " + scratch.file("s.tgz"));
  ASSERT_EQ(open.exitCode, 0) << open.err;
  for (const std::string& f : odd)
    EXPECT_EQ(readText(scratch.file("s/" + f)), "contents of " + f + "\n") << f;
}

// A document outside the system's directory cannot be packed relative to it: the archive holds
// the rest, and the run says it ended with errors.
TEST(Pack, DocumentOutsideTheSystemEndsWithErrors) {
  ScratchDir scratch;
  fs::create_directories(scratch.file("sys"));
  writeText(scratch.file("outside.txt"), "x\n");
  writeText(scratch.file("sys/s.krv"),
            "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 33 Far ../outside.txt 0 0 \"\" \"\"\n"
            "0 33 Gone missing.txt 0 0 \"\" \"\"\n");
  ProgramRun r = runTrellisor(scratch.path, "-pack sys/s.krv");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("\n\n+ Pack archive ended with errors\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("outside.txt lies outside the system's directory"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
  EXPECT_EQ(archiveNames(scratch.file("sys/s.tgz")), std::set<std::string>{"s.krv"});
}

// One tar entry: a ustar header and the data in 512-byte blocks.
std::string tarEntry(const std::string& name, char type, const std::string& data = "",
                     const std::string& link = "") {
  std::string h(512, '\0');
  auto put = [&h](size_t at, const std::string& s) { h.replace(at, s.size(), s); };
  auto octal = [](long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lo", width - 1, v);
    return std::string(buf);
  };
  put(0, name.substr(0, 100));
  put(100, octal(0644, 8)), put(108, octal(0, 8)), put(116, octal(0, 8));
  put(124, octal(static_cast<long>(data.size()), 12)), put(136, octal(0, 12));
  h[156] = type;
  put(157, link.substr(0, 100));
  put(257, std::string("ustar\0", 6)), put(263, "00");
  put(148, "        ");
  long sum = 0;
  for (unsigned char c : h) sum += c;
  put(148, octal(sum, 7) + std::string(1, '\0'));
  std::string padded = data;
  padded.resize((data.size() + 511) / 512 * 512, '\0');
  return h + padded;
}

void writeGzipped(const std::string& path, const std::string& tar) {
  std::string raw = path + ".tar";
  writeText(raw, tar + std::string(1024, '\0'));
  shell("gzip -c " + quoteString(raw) + " > " + quoteString(path));
  fs::remove(raw);
}

TEST(Pack, CraftedArchivesAreRefusedWholeWithNothingWritten) {
  ScratchDir scratch;
  const std::string outside = scratch.file("outside");
  fs::create_directories(outside);
  fs::create_directories(scratch.file("in"));
  const std::string system = tarEntry("evil.krv", '0', "KRV-SYSTEM-6.3\n[DIAGRAMS]\n");
  struct Case {
    const char* what;
    std::string entry;
  };
  // The archive is unpacked into in/evil: two steps up is the scratch directory.
  const Case cases[] = {
      {"dot-dot step", tarEntry("../../outside/escape.txt", '0', "x")},
      {"dot-dot inside", tarEntry("sub/../../../outside/escape.txt", '0', "x")},
      {"absolute path", tarEntry(outside + "/escape.txt", '0', "x")},
      {"symlink out", tarEntry("link", '2', "", "../../outside")},
      {"absolute symlink", tarEntry("link", '2', "", outside)},
      {"hard link out", tarEntry("hard", '1', "", "../../outside/secret")},
      {"device", tarEntry("dev", '3')},
  };
  for (const Case& c : cases) {
    // The escaping entry comes after a good one and before one that would use it.
    std::string tar = system + c.entry + tarEntry("link/escape.txt", '0', "x");
    writeGzipped(scratch.file("in/evil.tgz"), tar);
    ProgramRun r = runTrellisor(scratch.file("in"), "-files evil.tgz");
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_NE(r.err.find("Cannot unpack"), std::string::npos) << c.what << r.err;
    EXPECT_NE(r.err.find("A valid system must be supplied"), std::string::npos) << c.what;
    EXPECT_TRUE(fs::is_empty(outside)) << c.what;
    // Nothing unpacked anywhere: the scratch directory holds what it held.
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(scratch.path))
      left.insert(fs::relative(e.path(), scratch.path).string());
    EXPECT_EQ(left, (std::set<std::string>{"in", "in/evil.tgz", "outside"})) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

// Links that stay inside, "./" prefixes and a hard link to a file of the archive are fine.
TEST(Pack, LinksInsideTheArchiveUnpack) {
  ScratchDir scratch;
  std::string tar =
      tarEntry("./s.krv", '0', "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 33 N docs/n.txt 0 0 \"\" \"\"\n") +
      tarEntry("./docs/", '5') + tarEntry("docs/n.txt", '0', "note\n") +
      tarEntry("docs/alias.txt", '2', "", "n.txt") + tarEntry("copy.txt", '1', "", "docs/n.txt");
  writeGzipped(scratch.file("s.tgz"), tar);
  ProgramRun r = runTrellisor(scratch.path, "-files s.tgz");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, scratch.file("s/docs/n.txt") + "\n");
  EXPECT_EQ(readText(scratch.file("s/docs/alias.txt")), "note\n");
  EXPECT_TRUE(fs::is_symlink(scratch.file("s/docs/alias.txt")));
  EXPECT_EQ(readText(scratch.file("s/copy.txt")), "note\n");
}

}  // namespace
}  // namespace krv::test
