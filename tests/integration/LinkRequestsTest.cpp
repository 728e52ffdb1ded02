// The link requests end to end: the broker, Trellisor without windows serving a copy of the demo
// system (whose link file links two anchors of notes.txt to a symbol of demo.ssy), krvmsg as the
// requesting editor, krvedit as the editor that holds a document, and "trellisor -links" reading
// what was saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "ServingDemo.h"

namespace krv {
namespace {
using test::binary;
using test::Process;

// A text as a body token: in double quotes, with '"' and '\' escaped.
std::string q(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class LinkRequests : public test::ServingDemo {
 protected:
  // What "trellisor -nographics -links" prints for the saved system.
  std::string links() {
    Process& p = spawn({binary("trellisor"), "-nographics", "-links", demo_ + "/demo.krv"});
    std::string out, line;
    while (p.readLine(&line)) out += line + "\n";
    EXPECT_EQ(p.wait(), 0) << p.readStderr(100);
    return out;
  }
  std::string linksUntil(const std::string& wanted) {
    std::string out;
    for (int i = 0; i < 100 && out != wanted; ++i) out = links();
    return out;
  }
};

// Every link request in order, each reply compared whole: the demo's links, new links twice
// over, a delete, the names, the endpoint structure, and the refusals.
TEST_F(LinkRequests, EachLinkRequestGetsItsReply) {
  trellisor();
  const std::string symbol = "(SDL, " + demo_ + "/demo.ssy, \"symbol 10\") \"Ctrl block\" 1";
  const std::string ctrlNote = "(TEXT, " + demo_ + "/notes.txt) \"Ctrl block\" 1";
  const std::string startNote = "(TEXT, " + demo_ + "/notes.txt) \"Start-up requirement\" 2";
  const std::string reader = "(SDL, " + demo_ + "/io.sbk, 7) \"Reader\" 4";
  const std::string reads = "(" + reader + ") (" + ctrlNote + ") \"reads\" \"\"";
  const std::string other = "(SDL, " + demo_ + "/reader.spr, 2) \"Read\" 1";
  const std::string refines = "(" + other + ") (" + reader + ") \"refines\" \"two\nlines\"";
  const std::string bad = "2 \"Bad parameters\n";
  auto linkText = [](const std::string& from, const std::string& to, const std::string& name,
                     const std::string& comment) {
    return "(" + from + ") (" + to + ") " + q(name) + " " + q(comment);
  };
  struct Case {
    std::string message;
    std::string body;
    std::string out;
  } cases[] = {
      {"SEGETLINKCARDINALITY", symbol, "0 2\n"},
      // The identifier of a diagram endpoint is not compared; a relative file is the system's.
      {"SEGETLINKCARDINALITY", "(SDL, " + demo_ + "/demo.ssy, \"symbol 10\") \"Ctrl block\" 9",
       "0 2\n"},
      {"SEGETLINKCARDINALITY", "(SDL, demo.ssy, \"symbol 10\") \"\" 1", "0 2\n"},
      {"SEGETLINKCARDINALITY", q(symbol), "0 2\n"},
      {"SEGETLINKCARDINALITY", ctrlNote, "0 1\n"},
      {"SEGETLINKCARDINALITY", reader, "0 0\n"},
      {"SEGETLINKCARDINALITY", "", bad + "missing endpoint\"\n"},
      {"SEGETLINKCARDINALITY", "SDL demo.ssy", bad + "missing \\\"(\\\"\"\n"},
      {"SEGETLINKCARDINALITY", "(SDL, -b x) \"a\" 1", bad + "bad buffer identifier\"\n"},
      {"SEGETLINKNAMES", "", "0 2 describes constrains\n"},
      {"SEGETLINKNAMES", "1", bad + "Too many arguments (expected 0)\"\n"},
      {"SEGETLINKS", symbol,
       "0 2 " + q(linkText(ctrlNote, symbol, "describes", "")) + " " +
           q(linkText(startNote, symbol, "constrains", "Checked in the MSC Startup")) + "\n"},
      {"SEGETLINKS", reader, "0 0\n"},
      {"SECREATELINK", reads, "0\n"},
      {"SECREATELINK", reads, "0\n"},
      {"SEGETLINKCARDINALITY", reader, "0 2\n"},
      {"SEGETLINKCARDINALITY", ctrlNote, "0 3\n"},
      {"SEGETENDPOINTSTRUCTURE", "",
       "0 3 " + q("1 ( 1 " + symbol + " )") + " " + q("5 ( 4 " + reader + " )") + " " +
           q("12 ( 2 " + ctrlNote + " ) ( 3 " + startNote + " )") + "\n"},
      {"SEDELETELINKS", q("1 " + reads), "0\n"},
      {"SEGETLINKCARDINALITY", reader, "0 1\n"},
      {"SEGETLINKCARDINALITY", ctrlNote, "0 2\n"},
      // A link that is not there is no error; a broken list is.
      {"SEDELETELINKS", q("1 " + refines), "0\n"},
      {"SEDELETELINKS", q("2 " + reads), bad + "link 2: missing from endpoint\"\n"},
      {"SEDELETELINKS", "", bad + "missing <string> parameter\"\n"},
      {"SECREATEMANYLINKS", q("2 " + refines + " " + reads), "0\n"},
      {"SEGETLINKS", other, "0 1 " + q(refines) + "\n"},
      {"SEGETLINKCARDINALITY", reader, "0 3\n"},
      {"SEGETLINKNAMES", "", "0 4 describes constrains reads refines\n"},
      {"SECREATEMANYLINKS", q("3 " + refines), bad + "link 2: missing from endpoint\"\n"},
      {"SECREATELINK", "(" + reader + ") \"reads\" \"\"", bad + "missing to endpoint\"\n"},
      {"SECREATELINK", reads + " extra", bad + "text after the link\"\n"},
      {"SEGETLINKCARDINALITY", other, "0 1\n"},
      {"5132", q("(SDL, " + demo_ + "/util.sun, 1) \"Util\" 1"),
       "2 \"No links found in the Link Manager\"\n"},
      {"SEMAKEENDPOINTPERMANENT", "(SDL, -b 77, 3) \"Start\" 1",
       "2 \"Invalid diagram buffer id.\nThe diagrams with the link endpoints must be connected "
       "in the Trellisor.\"\n"},
      {"SESHOWENDPOINT", "(WORD, " + demo_ + "/guide.doc) \"Intro\" 1",
       "2 \"Could not find the related ShowEndpointAnchor executable\"\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(send(c.message, c.body), c.out) << c.message << " " << c.body;

  // Saved, the new links are in the link file, which the system file names as before.
  EXPECT_EQ(send("SESAVEALL", "0"), "0\n");
  const std::string sli = test::readText(demo_ + "/demo.sli");
  EXPECT_TRUE(sli.starts_with("[ENDPOINTS]\n")) << sli;
  EXPECT_NE(sli.find("4 (SDL, io.sbk, 7) \"Reader\" 4\n"), std::string::npos) << sli;
  EXPECT_NE(sli.find("\n4 2 \"reads\"\n\"\"\n"), std::string::npos) << sli;
  EXPECT_NE(sli.find("\"refines\"\n\"two\nlines\"\n"), std::string::npos) << sli;
  EXPECT_NE(test::readText(demo_ + "/demo.krv").find("File=demo.sli\n"), std::string::npos);
}

// Links made through the buffer of an open editor: the endpoint takes the document's file, the
// editors hear of the new endpoint and of the cardinality, and showing the endpoint reaches the
// editor with the anchor.
TEST_F(LinkRequests, EndpointsOfAnEditorBuffer) {
  trellisor();
  std::string buffer;
  Process& e = editor("sdl", "ctrl.sbk", &buffer);
  EXPECT_EQ(sendUntil("SEGETCONNECTION", buffer + " 0", "0 1 2 Ctrl\n"), "0 1 2 Ctrl\n");
  Process& heard = listener({"SELINKCARDINALITYNOTIFY", "SEENDPOINTCHANGESTRUCTURENOTIFY"});
  const std::string inBuffer = "(SDL, -b " + buffer + ", 12) \"Start\" 3";
  const std::string inFile = "(SDL, " + demo_ + "/ctrl.sbk, 12) \"Start\" 3";
  const std::string note = "(TEXT, " + demo_ + "/notes.txt) \"Ctrl block\" 1";
  EXPECT_EQ(send("SECREATELINK", "(" + inBuffer + ") (" + note + ") \"implements\" \"\""), "0\n");
  EXPECT_EQ(send("SEGETLINKCARDINALITY", "(SDL, " + demo_ + "/ctrl.sbk, 12) \"Start\" 8"), "0 1\n");
  std::string line;
  ASSERT_TRUE(heard.readLine(&line));
  EXPECT_TRUE(line.starts_with("SEENDPOINTCHANGESTRUCTURENOTIFY ")) << line;
  EXPECT_TRUE(line.ends_with(" 1 " + q("2 0 0 ( 4 " + inFile + " )") + " ")) << line;
  ASSERT_TRUE(heard.readLine(&line));
  EXPECT_TRUE(line.starts_with("SELINKCARDINALITYNOTIFY ")) << line;
  EXPECT_TRUE(line.ends_with(" " + q(inFile) + " 1 ")) << line;

  EXPECT_EQ(send("SESHOWENDPOINT", inFile), "0\n");
  ASSERT_TRUE(e.waitForLine("shown ", &line));
  EXPECT_EQ(line, "shown " + buffer + " ");
  ASSERT_TRUE(e.readLine(&line));
  EXPECT_EQ(line, "anchor " + buffer + " " + q(inFile) + " ");
  // Following the only link of an anchor shows its far end, the symbol, in the editor.
  const std::string worker = "(TEXT, " + demo_ + "/notes.txt) \"Worker\" 7";
  EXPECT_EQ(send("SECREATELINK", "(" + worker + ") (" + inFile + ") \"shows\" \"\""), "0\n");
  EXPECT_EQ(send("5132", q(worker)), "0\n");
  ASSERT_TRUE(e.waitForLine("anchor ", &line));
  EXPECT_EQ(line, "anchor " + buffer + " " + q(inFile) + " ");

  // An endpoint the editor announces by its buffer is kept as one of the buffer's file.
  const std::string stop = "(SDL, -b " + buffer + ", 14) \"Stop\" 5";
  Process& n = spawn({binary("krvmsg"), "broadcast", "SECREATEENDPOINTNOTIFY", q(stop)});
  EXPECT_EQ(n.wait(), 0);
  const std::string symbol = "(SDL, " + demo_ + "/demo.ssy, \"symbol 10\") \"Ctrl block\" 1";
  const std::string stopInFile = "(SDL, " + demo_ + "/ctrl.sbk, 14) \"Stop\" 5";
  const std::string structure = "0 3 " + q("1 ( 1 " + symbol + " )") + " " +
                                q("2 ( 4 " + inFile + " ) ( 6 " + stopInFile + " )") + " " +
                                q("12 ( 2 " + note + " ) ( 3 (TEXT, " + demo_ +
                                  "/notes.txt) \"Start-up requirement\" 2 ) ( 5 " + worker + " )") +
                                "\n";
  EXPECT_EQ(sendUntil("SEGETENDPOINTSTRUCTURE", "", structure), structure);
  EXPECT_EQ(send("SEMAKEENDPOINTPERMANENT", inBuffer), "0\n");
  // ... and one the editor removes goes with its links.
  Process& gone = spawn({binary("krvmsg"), "broadcast", "SEDELETEENDPOINTNOTIFY", q(inFile)});
  EXPECT_EQ(gone.wait(), 0);
  EXPECT_EQ(sendUntil("SEGETLINKCARDINALITY", worker, "0 0\n"), "0 0\n");
  EXPECT_EQ(send("SEGETLINKCARDINALITY", note), "0 1\n");
}

// WORD endpoints are shown by an outside program, given the endpoint as one argument whatever
// it holds; a program that is there but may not run is not taken.
TEST_F(LinkRequests, WordEndpointsGoToTheServicesProgram) {
  const std::string services = dir_ + "/services";
  std::filesystem::create_directories(services);
  const std::string program = services + "/ShowEndpointAnchor";
  test::writeText(program,
                  "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.out.tmp\"\n"
                  "mv \"$0.out.tmp\" \"$0.out\"\n");
  ::chmod(program.c_str(), 0644);
  test::EnvVar servicesPath{"LINKMANAGER_SERVICES", dir_ + "/nowhere:" + services};
  trellisor();
  const std::string word = "(WORD, \"" + demo_ + "/Design notes; touch x.doc\") \"Intro $(id)\" 1";
  const std::string notFound = "2 \"Could not find the related ShowEndpointAnchor executable\"\n";
  EXPECT_EQ(send("SESHOWENDPOINT", word), notFound);
  ::chmod(program.c_str(), 0755);
  EXPECT_EQ(send("SESHOWENDPOINT", word), "0\n");
  std::string out;
  for (int i = 0; i < 500 && out.empty(); ++i) {
    out = test::readText(program + ".out");
    if (out.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(out, "1\n" + word + "\n");
  EXPECT_FALSE(std::filesystem::exists(demo_ + "/x.doc"));
}

// A link at a document that is saved afterwards is suspect: through an editor's save while
// Trellisor runs, or through a document file newer than the link's review found on open. The
// state is kept beside the link file and survives saving and opening again; the link file
// itself keeps the form every reader knows.
TEST_F(LinkRequests, SavingALinkedDocumentMakesItsLinksSuspect) {
  Process& t = trellisor();
  const std::string reader = "(SDL, " + demo_ + "/io.sbk, 7) \"Reader\" 4";
  const std::string read = "(SDL, " + demo_ + "/reader.spr, 2) \"Read\" 1";
  EXPECT_EQ(send("SECREATELINK", "(" + read + ") (" + reader + ") \"refines\" \"\""), "0\n");
  EXPECT_EQ(send("SESAVEALL", "0"), "0\n");
  auto listing = [](const char* describes, const char* constrains, const char* refines) {
    const std::string symbol = "(SDL, demo.ssy, \"symbol 10\") \"Ctrl block\" 1";
    return "(TEXT, notes.txt) \"Ctrl block\" 1\t" + symbol + "\tdescribes\t" + describes + "\n" +
           "(TEXT, notes.txt) \"Start-up requirement\" 2\t" + symbol + "\tconstrains\t" +
           constrains + "\n" + "(SDL, reader.spr, 2) \"Read\" 1\t(SDL, io.sbk, 7) \"Reader\" 4\t" +
           "refines\t" + refines + "\n";
  };
  EXPECT_EQ(links(), listing("0", "0", "0"));

  std::string buffer;
  Process& e = editor("text", "notes.txt", &buffer);
  e.write("save\n");
  std::string line;
  ASSERT_TRUE(e.readLine(&line));
  EXPECT_EQ(line, "done save");
  EXPECT_EQ(linksUntil(listing("1", "1", "0")), listing("1", "1", "0"));

  // Saved and opened again by the running Trellisor, the state stays.
  EXPECT_EQ(send("SESAVEALL", "0"), "0\n");
  EXPECT_EQ(send("SEOPENSYSTEM", demo_ + "/demo.krv 0"), "0\n");
  EXPECT_EQ(send("SESAVEALL", "0"), "0\n");
  EXPECT_EQ(links(), listing("1", "1", "0"));
  const std::string sli = test::readText(demo_ + "/demo.sli");
  EXPECT_TRUE(sli.starts_with("[ENDPOINTS]\n1 (SDL, demo.ssy, \"symbol 10\") \"Ctrl block\" 1\n"))
      << sli;
  EXPECT_EQ(sli.find("REVIEW"), std::string::npos) << sli;

  // A document changed while no Trellisor looked.
  std::filesystem::last_write_time(
      demo_ + "/reader.spr", std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(links(), listing("1", "1", "1"));
  EXPECT_EQ(send("SESTOP"), "0\n");
  EXPECT_EQ(t.wait(), 0);
}

}  // namespace
}  // namespace krv
