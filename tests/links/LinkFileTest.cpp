/*
 * Checks the link file form of a LinkModel: writeLinkFile writes [ENDPOINTS] and [LINKS] sections
 * with paths relative to kPaths' base. readLinkFile parses that text back, either replacing the
 * model or merging into it, and logs bad lines as warnings under the given file name. openLinkFile
 * and saveLinkFile do the same through a file on disk and record the model's path. Models are
 * compared through dump, so equal dumps mean equal endpoints, texts and links.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/AtomicFile.h"
#include "links/EndpointLineForm.h"
#include "links/LinkFile.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

// A line that fails to parse marks the test failed but still returns a default endpoint, so the
// test goes on.
LinkEndpoint endpoint(const char* line) {
  LinkEndpoint e;
  std::string err;
  EXPECT_TRUE(parseEndpoint(line, &e, &err)) << line << ": " << err;
  return e;
}

// The model as text: numbered endpoints in line form, then each link by endpoint numbers.
std::string dump(const LinkModel& model) {
  std::string out;
  for (const auto& e : model.endpoints())
    out += std::to_string(e->number) + " " + formatEndpoint(*e) + "\n";
  // Links appear by endpoint numbers, so two dumps agree only if each link joins the same numbered
  // endpoints in the same direction.
  for (const auto& l : model.links())
    out += std::to_string(l->from->number) + "->" + std::to_string(l->to->number) + " [" + l->name +
           "] [" + l->comment + "]\n";
  return out;
}

// Base directory /base with relative paths; the round-trip test shows that true instead writes
// paths as they stand.
const EndpointPaths kPaths{"/base", false};

// The file name "f.sli" is what the warnings quote; the returned log is empty when every line was
// read cleanly.
std::string read(std::string_view text, bool merge, LinkModel& model) {
  KWStringOutputStream log;
  std::string e;
  EXPECT_TRUE(readLinkFile(text, merge, model, kPaths, "f.sli", log, &e)) << e;
  return log.str();
}

// Covers each path case the writer treats differently: a file under the base, a buffer, a quoted
// file name with a space, a $HOME reference, %unconnected%, a file outside the base and a file
// whose name starts with "$".
LinkModel sampleModel() {
  LinkModel m;
  LinkEndpoint* sdl = m.addEndpoint(endpoint(R"L((SDL, /base/dir/sys.ssy, 12) "Start" 3)L"));
  LinkEndpoint* buf = m.addEndpoint(endpoint(R"L((SDL, -b 7) "Unsaved" 4)L"));
  LinkEndpoint* txt = m.addEndpoint(endpoint("(TEXT, \"/base/my notes.txt\") \"marked\ntext\" 9"));
  m.addEndpoint(endpoint(R"L((OM, $HOME/om.som, "Class A") "" 1)L"));
  m.addEndpoint(endpoint(R"L((SDL, %unconnected%) "New" 2)L"));
  m.addEndpoint(endpoint(R"L((MSC, /elsewhere/t.mpr) "m" 6)L"));
  // Relative, this file would read as a "$" reference.
  m.addEndpoint(endpoint(R"L((SC, /base/$x.ssc) "s" 8)L"));
  m.addLink(sdl, buf, "implements", "first line\nsecond line");
  m.addLink(txt, sdl, "say \"hi\" \\", "");
  return m;
}

// Relative to /base these become dir/sys.ssy, ../elsewhere/t.mpr and ./$x.ssc; $HOME, the buffer
// and %unconnected% are left alone. Each link is a "from to name" line followed by its comment
// quoted on the next line(s), with quotes and backslashes escaped.
constexpr const char* kSampleFile =
    "[ENDPOINTS]\n"
    "1 (SDL, dir/sys.ssy, 12) \"Start\" 3\n"
    "2 (SDL, -b 7) \"Unsaved\" 4\n"
    "3 (TEXT, \"my notes.txt\") \"marked\ntext\" 9\n"
    "4 (OM, $HOME/om.som, \"Class A\") \"\" 1\n"
    "5 (SDL, %unconnected%) \"New\" 2\n"
    "6 (MSC, ../elsewhere/t.mpr) \"m\" 6\n"
    "7 (SC, ./$x.ssc) \"s\" 8\n"
    "[LINKS]\n"
    "1 2 \"implements\"\n"
    "\"first line\nsecond line\"\n"
    "3 1 \"say \\\"hi\\\" \\\\\"\n"
    "\"\"\n";

// The written text must match exactly, read back without warnings, give the same dump and write
// out to the same text again.
TEST(LinkFile, WriteAndReadBackReproducesTheModel) {
  LinkModel model = sampleModel();
  std::string text = writeLinkFile(model, kPaths);
  EXPECT_EQ(text, kSampleFile);
  LinkModel back;
  EXPECT_EQ(read(text, false, back), "");
  EXPECT_EQ(dump(back), dump(model));
  EXPECT_EQ(writeLinkFile(back, kPaths), text);
  // With AbsolutePath the files are written as they stand.
  std::string absolute = writeLinkFile(model, {"/base", true});
  EXPECT_NE(absolute.find("1 (SDL, /base/dir/sys.ssy, 12)"), std::string::npos) << absolute;
}

// The older "Endpoints:" and "Links:" keywords with surrounding spaces, carriage-return line ends
// and tabs or extra spaces in a link line must all read the same as the current form.
TEST(LinkFile, OlderKeywordsSpacingAndLineEnds) {
  LinkModel current, older;
  read(kSampleFile, false, current);
  std::string old = kSampleFile;
  old.replace(old.find("[ENDPOINTS]"), 11, "  Endpoints:  \r\n");
  old.replace(old.find("[LINKS]"), 7, "\n\nLinks:\r");
  old.replace(old.find("1 2 \"implements\""), 16, "\t1  2   \"implements\"  ");
  // Carriage returns before a line break inside a quoted comment go as well.
  old.replace(old.find("first line\n"), 11, "first line\r\r\n");
  read(old, false, older);
  EXPECT_EQ(dump(older), dump(current));
}

// Merged endpoints are matched after the path is resolved, so "a.ssy" meets /base/a.ssy and keeps
// the model's text "Start". The repeated link 1 2 "n" is taken once, with its first comment "c".
// Reading the file a second time adds nothing, and file endpoints 2 and 3 become model endpoints 3
// and 4.
TEST(LinkFile, MergeTakesKnownEndpointsAndLinksOnce) {
  LinkModel model;
  read("[ENDPOINTS]\n1 (SDL, /base/a.ssy, 12) \"Start\" 3\n2 (SDL, -b 7) \"x\" 1\n[LINKS]\n", false,
       model);
  // Endpoint 1 of the file is model endpoint 1 under another text; endpoint 3 differs from
  // model endpoint 2 only in its identifier, so it is new.
  const char* file =
      "[ENDPOINTS]\n1 (SDL, a.ssy, 12) \"Renamed\" 3\n2 (TEXT, b.txt) \"t\" 5\n"
      "3 (SDL, -b 7) \"x\" 2\n[LINKS]\n1 2 \"n\"\n\"c\"\n1 2 \"n\"\n\"again\"\n2 3 \"m\"\n\"\"\n";
  read(file, true, model);
  read(file, true, model);
  EXPECT_EQ(dump(model),
            "1 (SDL, /base/a.ssy, 12) \"Start\" 3\n"
            "2 (SDL, -b 7) \"x\" 1\n"
            "3 (TEXT, /base/b.txt) \"t\" 5\n"
            "4 (SDL, -b 7) \"x\" 2\n"
            "1->3 [n] [c]\n"
            "3->4 [m] []\n");
  // Without merge the file replaces the model, duplicates and all.
  read(file, false, model);
  // Replacing takes the file as it is: three endpoints and all three link entries, the repeated
  // one included.
  EXPECT_EQ(model.endpoints().size(), 3u);
  EXPECT_EQ(model.links().size(), 3u);
}

// Every text that does not begin with the [ENDPOINTS] keyword is refused, including an empty one,
// blank lines, a bare [LINKS] section, the keyword without brackets and the keyword after other
// text. The model stays exactly as before.
TEST(LinkFile, UnrecognizedFileLeavesModelUnchanged) {
  for (const char* text :
       {"", "\n\n", "[LINKS]\n1 2 \"n\"\n\"c\"\n", "ENDPOINTS\n", "x[ENDPOINTS]"}) {
    LinkModel model = sampleModel();
    std::string before = dump(model);
    KWStringOutputStream log;
    std::string err;
    EXPECT_FALSE(readLinkFile(text, false, model, kPaths, "x.sli", log, &err)) << text;
    EXPECT_EQ(err, "Error when loading link file\nx.sli\nUnrecognized file format");
    EXPECT_EQ(dump(model), before);
  }
}

// Each bad line is logged with its number and skipped. The second line numbered 2 is accepted
// because the first was rejected, a link to unknown endpoint 9 is dropped together with its
// comment line, and "1 two" is a bad link line. The unclosed quote swallows the rest of the file
// into the comment of link 2->1 and marks the read incomplete.
TEST(LinkFile, BadLinesAreReportedAndSkipped) {
  LinkModel model;
  std::string log = read(
      "[ENDPOINTS]\n"
      "1 (SDL, a.ssy) \"one\" 1\n"
      "x (SDL, a.ssy) \"bad\" 2\n"
      "2 (SDL, a.ssy) \"bad\" two\n"
      "1 (SDL, b.ssy) \"again\" 3\n"
      "2 (SDL, b.ssy) \"two\" 4\n"
      "[LINKS]\n"
      "1 9 \"to nowhere\"\n"
      "\"its comment\"\n"
      "1 two \"n\"\n"
      "\"\"\n"
      "2 1 \"kept\"\n"
      "\"unterminated\n"
      "3 4 \"swallowed\"\n",
      false, model);
  EXPECT_EQ(log,
            "WARNING: Link file f.sli, line 3: bad endpoint number\n"
            "WARNING: Link file f.sli, line 4: bad endpoint: bad endpoint identifier\n"
            "WARNING: Link file f.sli, line 5: endpoint number 1 used twice\n"
            "WARNING: Link file f.sli, line 8: link refers to unknown endpoint 9\n"
            "WARNING: Link file f.sli, line 10: bad link line\n"
            "WARNING: Link file f.sli, line 13: a quoted text is not closed before the end of "
            "the file\n");
  EXPECT_TRUE(model.readIncomplete());
  EXPECT_EQ(dump(model),
            "1 (SDL, /base/a.ssy) \"one\" 1\n"
            "2 (SDL, /base/b.ssy) \"two\" 4\n"
            "2->1 [kept] [\"unterminated\n3 4 \"swallowed\"]\n");
}

// When a local list is set, the written file holds only [LOCALLINKFILE] and its raw lines, with no
// endpoints. Reading names the list after the file read, so "f.sli" replaces "local".
TEST(LinkFile, LocalLinkFileList) {
  LinkModel model = sampleModel();
  model.localList() = {"local", {"1 (SDL, -b 7) \"x\" 1", "\"half"}};
  std::string text = writeLinkFile(model, kPaths);
  EXPECT_EQ(text, "[LOCALLINKFILE]\n1 (SDL, -b 7) \"x\" 1\n\"half\n");
  LinkModel back;
  read(text, false, back);
  EXPECT_EQ(back.localList().name, "f.sli");
  EXPECT_EQ(back.localList().lines, model.localList().lines);
  EXPECT_TRUE(back.endpoints().empty());
  // Merging adds only the lines the list lacks.
  read("[LOCALLINKFILE]\nnew\n\"half\n", true, back);
  EXPECT_EQ(back.localList().lines,
            (std::vector<std::string>{"1 (SDL, -b 7) \"x\" 1", "\"half", "new"}));
}

// Saving sets the model's path and opening sets the path of the model read. Each writes one status
// line. A missing file gives a fixed two-line error, and a failed save into a missing directory
// leaves the model's path as it was.
TEST(LinkFile, OpenAndSaveOnDisk) {
  namespace fs = std::filesystem;
  test::ScratchDir scratch;
  fs::path dir = scratch.path;
  std::string path = (dir / "sys.sli").string();
  LinkModel model = sampleModel();
  KWStringOutputStream status, log;
  std::string err;
  ASSERT_TRUE(saveLinkFile(path, model, kPaths, &status, &err)) << err;
  EXPECT_EQ(model.path(), path);
  LinkModel back;
  ASSERT_TRUE(openLinkFile(path, false, back, kPaths, log, &status, &err)) << err;
  EXPECT_EQ(dump(back), dump(model));
  EXPECT_EQ(back.path(), path);
  EXPECT_EQ(status.str(), "Saving link file...\nOpening link file...\n");

  std::string missing = (dir / "none.sli").string();
  EXPECT_FALSE(openLinkFile(missing, false, back, kPaths, log, nullptr, &err));
  EXPECT_EQ(err, "Could not open link file\n" + missing);
  EXPECT_FALSE(saveLinkFile((dir / "no/such/dir.sli").string(), model, kPaths, nullptr, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(model.path(), path);
}

}  // namespace
}  // namespace krv
