// Trellisor's service requests end to end: the broker, Trellisor without windows serving a copy
// of the demo system, krvmsg as the requesting tool and krvedit as the editor, all real
// processes, each test with its own broker in its own socket directory.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "ServingDemo.h"

namespace krv {
namespace {
using test::binary;
using test::Process;

class ServiceRequests : public test::ServingDemo {
 protected:
  // One edit command, answered "done ...".
  void edit(Process& e, const std::string& command) {
    e.write(command + "\n");
    std::string line;
    ASSERT_TRUE(e.readLine(&line));
    EXPECT_EQ(line, "done " + command.substr(0, command.find(' ')));
  }
  std::string structure(bool all) { return send("SELISTSTRUCTURE", all ? "1" : "0"); }
};

// The listing as its walk gives it, written out by hand for the demo: a module (Behaviour)
// moves the base level below itself, so its documents start from 0 and the chapters that follow
// it at the top (the group's Documents) stand one level above the base; the bookmark at the end
// brings the base back to the top. Only SDL diagrams are listed without "all".
std::string demoListing(const std::string& d, bool all) {
  if (!all)
    return "1 1 Demo " + d + "/demo.ssy 0\n2 2 Ctrl " + d + "/ctrl.sbk 0\n3 5 Controller " + d +
           "/controller.spr 0\n3 6 Compute " + d + "/compute.spd 0\n2 2 IO " + d +
           "/io.sbk 0\n3 5 Reader " + d + "/reader.spr 0\n1 11 Util " + d +
           "/util.sun 0\n2 15 Worker " + d + "/worker.spt 0\n";
  return "0 23 Design %unconnected% 0\n" + demoListing(d, false) + "0 16 Startup " + d +
         "/startup.msc 0\n0 40 Modes " + d + "/modes.ssc 0\n-1 23 Documents %unconnected% " +
         "1797115535\n0 33 Notes " + d + "/notes.txt 0\n0 35 demo.h " + d + "/demo.h 0\n";
}

const std::string kNotRecognized = "2 \"Trellisor does not recognize editor buffer\"\n";

std::string listingReply(const std::string& text) { return "0 \"" + text + "\"\n"; }

TEST_F(ServiceRequests, ListStructureFollowsTheBaseLevelWalk) {
  trellisor();
  EXPECT_EQ(structure(true), listingReply(demoListing(demo_, true)));
  EXPECT_EQ(structure(false), listingReply(demoListing(demo_, false)));
}

// Every request of the table on the demo without editors, in order: the reads, the refusals of
// bodies that do not fit, the buffers nobody loaded, the changes and what they lead to.
TEST_F(ServiceRequests, EachRequestGetsItsReply) {
  trellisor();
  const std::string d = demo_;
  const std::string bad = "2 \"Bad parameters\n";
  const std::string unknown = "2 \"Unknown buffer id\"\n";
  const std::string& notRecognized = kNotRecognized;
  const std::string unsupported = "2 \"Trellisor - Service not supported\"\n";
  struct Case {
    std::string message;
    std::string body;
    std::string out;
  } cases[] = {
      {"SEOPENSYSTEM", "", bad + "missing <string> parameter\"\n"},
      {"SEOPENSYSTEM", "\"demo.krv", bad + "Unterminated <string> parameter\"\n"},
      {"SEOPENSYSTEM", "demo.krv", bad + "missing <bool> parameter\"\n"},
      {"SELISTSYSTEMFILES", "1", bad + "Too many arguments (expected 0)\"\n"},
      {"SELISTSTRUCTURE", "2", bad + "illegal <boolean> parameter (must be 0 or 1)\"\n"},
      {"SELISTSTRUCTURE", "1 1", bad + "Too many arguments (expected 1)\"\n"},
      {"SEGETCONNECTION", "one 0", bad + "Incorrect <integer> parameter\"\n"},
      {"SEGETCONNECTION", "7", bad + "Missing <integer> parameter\"\n"},
      {"SEREQUESTHEADING", "-1", bad + "negative <unsigned> parameter\"\n"},
      {"SEREQUESTHEADING", "x", bad + "illegal <unsigned> parameter\"\n"},
      {"SEGETSUBSTRUCTURE", "0", bad + "missing <unsigned> parameter\"\n"},
      {"SESETTEOPTIONS", "f 1 1 1 1 1 1", bad + "missing <bool> parameter\"\n"},
      {"SEGETCONNECTION", "7 0", notRecognized},
      {"SEGETCONNECTIONUP", "7", notRecognized},
      {"SECONNECTDIAGRAM", "7 1 Demo", notRecognized},
      {"SEREQUESTHEADING", "7", unknown},
      {"SEMOVEIFQUIT", "7", unknown},
      {"SEISGROUPEDITABLE", "7", unknown},
      {"SEGETGROUPFILEPATH", "7", unknown},
      {"SEREVERTSPECIFICNODE", "7", unknown},
      {"SEGETIGNOREVALUES", "7", unknown},
      {"SEGETASSOCLIST", "7", "2 \"Could not find buffer\"\n"},
      {"SEGETTTCNLINKEXECUTABLE", "7", "2 \"Could not find buffer\"\n"},
      {"SEGETTTCNLINKEXECUTABLE", "", bad + "Missing <integer> parameter\"\n"},
      {"SEGETDIAGRAMREF", "1 Demo \"\" 0", "0 2 Ctrl IO 2 2 2\n"},
      {"SEGETDIAGRAMREF", "1 Demo " + d + "/demo.ssy 1",
       "0 5 Ctrl Controller Compute IO Reader 5 2 5 6 2 5\n"},
      {"SEGETDIAGRAMREF", "2 Demo \"\" 1", "2 \"Referenced diagram not found in trellisor\"\n"},
      {"SEGETDIAGRAMREF", "1 Demo " + d + "/io.sbk 0",
       "2 \"Referenced diagram not found in trellisor\"\n"},
      {"SEGETDIAGRAMREF", "1 Demo", bad + "missing <string> parameter\"\n"},
      {"SEGETOPTIONSFROMKRVFILE", "", bad + "missing <string> parameter\"\n"},
      {"5134", "nowhere.ssy", bad + "missing <string> parameter\"\n"},
      {"5134", d + "/nowhere.ssy " + d + "/moved.ssy",
       "2 \"No document of the system has the file\n" + d + "/nowhere.ssy\"\n"},
      {"5156", "7", unknown},
      {"5131", "7 1 Demo", notRecognized},
      {"SEADDEXISTING", "a.ssy b 0 0", "2 \"No document b in the system\"\n"},
      {"5157", "a.ssy b 0", "2 \"No document b in the system\"\n"},
      {"SECREATELINK", "", bad + "missing from endpoint\"\n"},
      {"SEPRINTSYSTEM", "", unsupported},
      {"SEPOPUP", "", "0\n"},
      {"SEGETSUBSTRUCTURE", "0 2",
       "0 2 \"0 5 Controller " + d + "/controller.spr 0\" \"0 6 Compute " + d +
           "/compute.spd 0\"\n"},
      {"SEGETSUBSTRUCTURE", "9 0", "2 \"No such node in the diagram structure\"\n"},
      {"SELISTOMFILES", "\"\"", "0 0\n"},
      {"SESHOWDIAGRAM", "Ctrl", "0\n"},
      {"SESHOWDIAGRAM", "Nowhere", "2 \"Referenced diagram not found in trellisor\"\n"},
      {"SESETSELECTIONONDIAGRAM", "Reader " + d + "/reader.spr", "0\n"},
      {"SESETSELECTIONONDIAGRAM", "Reader " + d + "/io.sbk",
       "2 \"Referenced diagram not found in trellisor\"\n"},
      {"SEVARNESETPARAMETER", "ProjectName Demo", "0\n"},
      {"SEVARNEGETPARAMETER", "ProjectName", "0 Demo\n"},
      {"SEVARNEGETPARAMETER", "ModuleName", "0 \"\"\n"},
      {"SEVARNESETPARAMETER", "ResetIDs 1", "0\n"},
      {"SEVARNEGETPARAMETER", "ResetIDs", "2 \"Unknown parameter ResetIDs\"\n"},
      {"SESHOWREF", "#KRVREF(SDL,nowhere.ssy) 0 0 0",
       "2 \"Could not show KRV reference:\n#KRVREF(SDL,nowhere.ssy)\"\n"},
      {"SENEWSTART", "0 \"\"", "0\n"},
      {"SECREATEBOOKMARK", "#KRVREF(SDL,io.sbk) 0", "0\n"},
      {"SEPOPUPANALYZEDIALOG", "1", "2 \"There is no window to show the Analyze dialog in\"\n"},
      {"SERECURSIVEUPDATE", "", bad + "missing <bool> parameter\"\n"},
      {"SEXML2PACKAGE", "nowhere.xml", bad + "missing <string> parameter\"\n"},
      {"SEXML2PACKAGE", "nowhere.xml p.sun",
       "2 \"" + d + "/nowhere.xml: No such file or directory\"\n"},
      // Changes: the system is modified from here on, so it is not replaced unsaved.
      {"SESETTEOPTIONS", "\"a b\" 1 0 1 0 1 0 1", "0\n"},
      {"SEGETTEOPTIONS", "", "0 \"a b\" 1 0 1 0 1 0 1\n"},
      {"SESETINDEXOPTIONS", "0 1 0 1 t u d x", "0\n"},
      {"SEGETINDEXOPTIONS", "", "0 0 1 0 1 t u d x\n"},
      {"SEOPENSYSTEM", d + "/demo.krv 0", "2 \"Cannot open, system modified\"\n"},
      {"SEOPENSYSTEM", d + "/demo.krv 1", "2 \"Cannot open, system modified\"\n"},
      {"SENEWSYSTEM", "1", "2 \"Cannot create new, system modified\"\n"},
      {"SEOPENDIALOGSYSTEM", "0", "2 \"Cannot open, system modified\"\n"},
      {"SERECURSIVEUPDATE", "1", "2 \"Cannot update, system modified\"\n"},
      // Another tool moved a file: only the new name is known afterwards.
      {"5134", d + "/notes.txt " + d + "/moved.txt", "0\n"},
      {"5134", d + "/notes.txt " + d + "/moved.txt",
       "2 \"No document of the system has the file\n" + d + "/notes.txt\"\n"},
      {"5134", d + "/moved.txt " + d + "/notes.txt", "0\n"},
      {"SESAVEALL", "0", "0\n"},
      {"SEOPENSYSTEM", d + "/demo.krv 0", "0\n"},
      {"SEGETTEOPTIONS", "", "0 \"a b\" 1 0 1 0 1 0 1\n"},
      // The save gave the group its file's time: nothing to read, nothing changed.
      {"SERECURSIVEUPDATE", "0", "0\n"},
      {"SENEWSYSTEM", "0", "0 1\n"},
      {"SELISTSTRUCTURE", "1", "0 \"\"\n"},
      {"SESAVEALL", "0", "2 \"Error Save All\"\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(send(c.message, c.body), c.out) << c.message << " " << c.body;
  EXPECT_NE(
      test::readText(dir_ + "/.krvbookmarks")
          .find("Name=Untitled\nLocation=#KRVREF(SDL,io.sbk)\nSystemfile=" + d + "/demo.krv\n"),
      std::string::npos);
}

// A new command line for the running session: the viewer rules decide, in order, before any of
// it runs.
TEST_F(ServiceRequests, NewStartFollowsTheViewerRules) {
  struct Case {
    bool viewerSession;
    std::string commandLine;
    std::string out;
  } cases[] = {
      {false, "\"-viewer -print\"",
       "2 \"Requested services not allowed when also requesting a Viewer mode session.\"\n"},
      {true, "\"-viewer -analyse\"",
       "2 \"Requested services not allowed when also requesting a Viewer mode session.\"\n"},
      {false, "-viewer", "3 \"Requested services need to be started in Viewer mode.\"\n"},
      {true, "-print", "3 \"Current session is in Viewer mode\"\n"},
      {true, "-grdiff", "3 \"Current session is in Viewer mode\"\n"},
      {true, "\"\"", "3 \"Requested services need to be started in Viewer mode.\"\n"},
      {true, "-viewer", "0\n"},
      {false, "\"\"", "0\n"},
  };
  for (bool viewer : {false, true}) {
    Process& t =
        trellisor(viewer ? std::vector<std::string>{"-viewer"} : std::vector<std::string>{});
    for (const Case& c : cases) {
      if (c.viewerSession != viewer) continue;
      EXPECT_EQ(send("SENEWSTART", "0 " + c.commandLine), c.out) << c.commandLine;
    }
    EXPECT_EQ(send("SESTOP"), "0\n");
    EXPECT_EQ(t.wait(), 0);
  }
}

// The make options name the executable of a TTCN suite linked with the system, relative to the
// target directory; another system file's option sections are read without touching the running
// system's.
TEST_F(ServiceRequests, LinkExecutableAndOptionsOfAnotherSystemFile) {
  std::string text = test::readText(demo_ + "/demo.krv");
  const std::string make = "[MAKEOPTIONS]\n";
  std::string other = text;
  text.replace(text.find(make), make.size(), make + "VXEATTCNLINK=suite.link\n");
  test::writeText(demo_ + "/demo.krv", text);
  other.replace(other.find(make), make.size(), make + "VXETTCNLINK=\"plain link\"\n");
  test::writeText(dir_ + "/other.krv", other);
  trellisor();
  std::string buffer;
  editor("sdl", "ctrl.sbk", &buffer);
  EXPECT_EQ(sendUntil("SEGETCONNECTION", buffer + " 0", "0 1 2 Ctrl\n"), "0 1 2 Ctrl\n");
  EXPECT_EQ(send("SEGETTTCNLINKEXECUTABLE", buffer), "2 \"File does not exist\"\n");
  std::filesystem::create_directories(demo_ + "/target");
  test::writeText(demo_ + "/target/suite.link", "");
  const std::string linked = "0 " + demo_ + "/target/suite.link\n";
  EXPECT_EQ(send("SEGETTTCNLINKEXECUTABLE", buffer), linked);

  struct Case {
    std::string file;
    std::string wanted;  // a line the reply holds
    std::string unwanted;
  } cases[] = {
      {demo_ + "/demo.krv", "\nVXEATTCNLINK=suite.link\n", "VXETTCNLINK"},
      {"../other.krv", "\nVXETTCNLINK=\\\"plain link\\\"\n", "VXEATTCNLINK"},
      {"nowhere.krv", "2 \"Error when opening file\n" + demo_ + "/nowhere.krv", "[MAKEOPTIONS]"},
  };
  for (const Case& c : cases) {
    std::string out = send("SEGETOPTIONSFROMKRVFILE", c.file);
    EXPECT_NE(out.find(c.wanted), std::string::npos) << c.file << "\n" << out;
    EXPECT_EQ(out.find(c.unwanted), std::string::npos) << c.file << "\n" << out;
  }
  EXPECT_EQ(send("SEGETTTCNLINKEXECUTABLE", buffer), linked);
}

// An editor's session as Trellisor sees it: the load connects the buffer to the document's
// node, a save under a new name moves the node to the file, a rename and a new reference symbol
// change the structure, and what the system file says once saved.
TEST_F(ServiceRequests, AnEditorSessionKeepsTheTreeInStep) {
  Process& t = trellisor();
  std::string buffer;
  Process& e = editor("sdl", "ctrl.sbk", &buffer);
  EXPECT_EQ(sendUntil("SEGETCONNECTION", buffer + " 0", "0 1 2 Ctrl\n"), "0 1 2 Ctrl\n");
  EXPECT_EQ(send("SEGETCONNECTIONUP", buffer), "0 1 Demo\n");
  EXPECT_EQ(send("SEMOVEIFQUIT", buffer), "0 0\n");
  EXPECT_EQ(send("SEISGROUPEDITABLE", buffer), "0 1\n");
  EXPECT_EQ(send("SEGETGROUPFILEPATH", buffer), "2 \"No groupfile for this node.\"\n");
  EXPECT_EQ(send("5156", buffer), "0 " + demo_ + "/ctrl.sbk\n");
  EXPECT_EQ(send("SECONNECTDIAGRAM", buffer + " 2 Ctrl"),
            "2 \"Diagram is already connected in trellisor\"\n");
  EXPECT_EQ(send("SECONNECTDIAGRAM", buffer + " 23 Design"),
            "2 \"Referenced trellisor node is not a diagram node\"\n");

  // A modified buffer is saved by its editor when all is saved.
  edit(e, "dirty");
  EXPECT_EQ(send("SESAVEALL", "0"), "0\n");
  std::string line;
  ASSERT_TRUE(e.waitForLine("saved ", &line));
  EXPECT_EQ(line, "saved " + demo_ + "/ctrl.sbk");

  edit(e, "save " + demo_ + "/control.sbk");
  edit(e, "rename Control");
  edit(e, "add-reference Process Helper");
  std::string listing = demoListing(demo_, false);
  listing.replace(listing.find("2 2 Ctrl " + demo_ + "/ctrl.sbk"),
                  std::string("2 2 Ctrl " + demo_ + "/ctrl.sbk").size(),
                  "2 2 Control " + demo_ + "/control.sbk");
  listing.insert(listing.find("2 2 IO"), "3 5 Helper %unconnected% 0\n");
  EXPECT_EQ(sendUntil("SELISTSTRUCTURE", "0", listingReply(listing)), listingReply(listing));
  edit(e, "unload");
  EXPECT_EQ(sendUntil("SEGETCONNECTION", buffer + " 0", kNotRecognized), kNotRecognized);

  EXPECT_EQ(send("SESAVEALL", "0"), "0\n");
  std::string saved = test::readText(demo_ + "/demo.krv");
  // The node took the file the editor saved to, with its time; its document name stays.
  std::size_t control = saved.find("\n2 2 Control ");
  ASSERT_NE(control, std::string::npos) << saved;
  std::istringstream words(saved.substr(control + 1, saved.find('\n', control + 1) - control - 1));
  std::vector<std::string> f;
  for (std::string w; words >> w;) f.push_back(w);
  ASSERT_EQ(f.size(), 8u) << saved;
  EXPECT_EQ(f[3], "control.sbk");
  EXPECT_NE(f[5], "0") << "the time of the save";
  EXPECT_EQ(f[6], "Ctrl");
  EXPECT_NE(saved.find("\n3 5 Helper %unconnected% "), std::string::npos) << saved;
  EXPECT_EQ(send("SESTOP"), "0\n");
  EXPECT_EQ(t.wait(), 0);
}

// While Trellisor waits for an editor in a synchronous call, the requests allowed while busy are
// served and the others refused; once the editor answers, the waiting request gets its reply.
TEST_F(ServiceRequests, RequestsDuringACallFollowTheBusyRules) {
  trellisor();
  std::string buffer;
  Process& e = editor("sdl", "demo.ssy", &buffer);
  EXPECT_EQ(sendUntil("SEGETCONNECTION", buffer + " 0", "0 1 1 Demo\n"), "0 1 1 Demo\n");
  edit(e, "hold");
  Process& show =
      spawn({binary("krvmsg"), "send", "trellisor", "SESHOWREF", "#KRVREF(SDL,demo.ssy) 0 0 0"});
  ASSERT_TRUE(e.waitForLine("held 4105"));
  const std::string busy = "1 \"Trellisor is busy invoking RPC\"\n";
  struct Case {
    std::string message;
    std::string body;
    std::string out;
  } cases[] = {
      {"SEISAVAILABLE", "", "0\n"},
      {"SELISTSTRUCTURE", "0", listingReply(demoListing(demo_, false))},
      {"SEGETCONNECTION", buffer + " 0", "0 1 1 Demo\n"},
      {"SEGETSYSTEMFILENAME", "0", "0 demo.krv\n"},
      {"SEPOPUP", "", "0\n"},
      {"SEOPENSYSTEM", demo_ + "/demo.krv 0", busy},
      {"SENEWSYSTEM", "0", busy},
      {"SESHOWDIAGRAM", "Demo", busy},
  };
  for (const Case& c : cases) EXPECT_EQ(send(c.message, c.body), c.out) << c.message;
  e.write("release\n");
  std::string line;
  ASSERT_TRUE(e.readLine(&line));
  EXPECT_EQ(line, "shown " + buffer + " #KRVREF(SDL,demo.ssy) ");
  ASSERT_TRUE(e.readLine(&line));
  EXPECT_EQ(line, "done release");
  ASSERT_TRUE(show.readLine(&line));
  EXPECT_EQ(line, "0");
}

// A document no editor holds: the broker starts the stand-in editor from its tool table, and
// the editor's load notification connects the document.
TEST_F(ServiceRequests, ShowingADocumentStartsItsEditor) {
  trellisor();
  Process& loads = listener({"SELOADNOTIFY"});
  EXPECT_EQ(send("SESHOWREF", "#KRVREF(SDL,io.sbk) 0 0 0"), "0\n");
  std::string line;
  ASSERT_TRUE(loads.waitForLine("SELOADNOTIFY ", &line));
  std::istringstream in(line);
  std::string name, editorId, buffer;
  in >> name >> editorId >> buffer;
  EXPECT_EQ(line, "SELOADNOTIFY " + editorId + " " + buffer + " " + demo_ + "/io.sbk 2 IO ");
  EXPECT_EQ(sendUntil("SEGETCONNECTION", buffer + " 0", "0 1 2 IO\n"), "0 1 2 IO\n");
  Process& ender = spawn({binary("krvmsg"), "send", editorId, "SEUNLOAD", buffer});
  EXPECT_EQ(ender.wait(), 0);
  EXPECT_EQ(sendUntil("SEGETCONNECTION", buffer + " 0", kNotRecognized), kNotRecognized);
}

// Another tool adds a file that an editor holds, asking to show it: the editor is asked to show
// its buffer. Asked to expand, the diagram brings the documents its reference symbols name.
TEST_F(ServiceRequests, AddExistingShowsInTheEditorAndExpands) {
  trellisor();
  std::string buffer;
  Process& e = editor("sdl", "controller.spr", &buffer);
  EXPECT_EQ(sendUntil("SEGETCONNECTION", buffer + " 0", "0 1 5 Controller\n"),
            "0 1 5 Controller\n");
  EXPECT_TRUE(send("SEADDEXISTING", "controller.spr IO 0 1").starts_with("0 "));
  std::string line;
  ASSERT_TRUE(e.waitForLine("shown ", &line));
  EXPECT_NE(line.find(buffer), std::string::npos) << line;
  // Not shown when not asked; expanded when asked.
  EXPECT_TRUE(send("SEADDEXISTING", "io.sbk \"\" 1 0").starts_with("0 "));
  const std::string listing = structure(false);
  auto count = [&listing](const std::string& part) {
    size_t n = 0;
    for (size_t at = listing.find(part); at != std::string::npos; at = listing.find(part, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count(" 2 IO " + demo_ + "/io.sbk "), 2u) << listing;
  EXPECT_EQ(count(" 5 Reader " + demo_ + "/reader.spr "), 2u) << listing;
}

}  // namespace
}  // namespace krv
