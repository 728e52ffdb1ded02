// Packages from XML: the declarations written for each element, the inputs refused (with where),
// the avoid lists, and the package diagram joining the system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/CurrentSystem.h"
#include "project/PackageFromXml.h"
#include "support/Programs.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// The text holds two signals (one with parameters, one without), a newtype of literals, a newtype
// of fields, a syntype with a range and a synonym with a negative value. One parse therefore
// checks each shape of declaration the expectations below spell out.
constexpr const char* kDemoXml = R"(<?xml version="1.0"?>
<package name="DemoSignals">
  <signal name="Start"><param type="Integer"/><param type="Boolean"/></signal>
  <signal name="Stop"/>
  <newtype name="Mode"><literal name="Idle"/><literal name="Busy"/></newtype>
  <newtype name="Pair"><field name="first" type="Integer"/><field name="second" type="Real"/></newtype>
  <syntype name="Small" type="Integer" range="0:10"/>
  <synonym name="MaxCount" type="Integer" value="-10"/>
</package>
)";

TEST(PackageFromXml, EachElementBecomesItsDeclaration) {
  PackageDeclarations d;
  std::string err;
  // The two empty strings are the signal and type avoid lists. An empty list matches no name, so
  // nothing is left out here, and err is only read when the read fails.
  ASSERT_TRUE(readPackageXml(kDemoXml, "demo.xml", "", "", &d, &err)) << err;
  EXPECT_EQ(d.name, "DemoSignals");
  // A signal with parameters becomes "signal Name(T1, T2);" with the types in document order, and
  // one without any has no parentheses at all.
  EXPECT_EQ(d.signals, "signal Start(Integer, Boolean);\nsignal Stop;\n");
  // The type declarations are joined in document order. Literals become a "literals" line, fields
  // make a "struct" newtype, the range is copied into "constants", and the value -10 passes as a
  // plain value.
  EXPECT_EQ(d.types,
            "newtype Mode\n  literals Idle, Busy;\nendnewtype Mode;\n"
            "newtype Pair struct\n  first Integer;\n  second Real;\nendnewtype Pair;\n"
            "syntype Small = Integer\n  constants 0:10\nendsyntype Small;\n"
            "synonym MaxCount Integer = -10;\n");
}

TEST(PackageFromXml, InputsThatCouldBreakThePackageAreRefusedWithTheirPlace) {
  const struct {
    const char* xml;
    const char* error;
  } cases[] = {
      {"<package>\n<signal name=\"Go;signal Evil\"/></package>",
       "XML error: <signal> name \"Go;signal Evil\" is not an SDL name at line 2 of p.xml"},
      {"<package><synonym name=\"N\" type=\"Integer\" value=\"1; signal Evil\"/></package>",
       "XML error: <synonym> value \"1; signal Evil\" is not a plain value at line 1 of p.xml"},
      {"<package><synonym name=\"N\" type=\"Integer\"/></package>",
       "XML error: <synonym> without value at line 1 of p.xml"},
      {"<package><process name=\"P\"/></package>",
       "XML error: Unknown element <process> in <package> at line 1 of p.xml"},
      {"<signals/>", "XML error: The top element is <signals>, not <package> at line 1 of p.xml"},
      {"<package><newtype name=\"T\"><literal name=\"A\"/><field name=\"b\" type=\"B\"/>"
       "</newtype></package>",
       "XML error: <newtype> T mixes literals and fields at line 1 of p.xml"},
      {"<package>\n<signal name=\"S\">", "XML error: no element found at line 2 of p.xml"},
      {"<!DOCTYPE package [<!ENTITY a \"aaaa\">]><package/>",
       "XML error: Entity declarations are not accepted at line 1 of p.xml"},
  };
  for (const auto& c : cases) {
    PackageDeclarations d;
    std::string err;
    // The refused XML is streamed with each expectation so a failing case can be told apart from
    // the others in the table.
    EXPECT_FALSE(readPackageXml(c.xml, "p.xml", "", "", &d, &err)) << c.xml;
    EXPECT_EQ(err, c.error) << c.xml;
  }
}

TEST(PackageFromXml, AvoidListsLeaveOutWhatTheyName) {
  // An avoid list is split at spaces. A trailing star matches any name starting with what comes
  // before it, so "CLSCANC" matches "CLSCAN*".
  EXPECT_TRUE(matchesAvoidList("CLSCANC", "STTOR CLSCAN*"));
  EXPECT_TRUE(matchesAvoidList("STTOR", "STTOR CLSCAN*"));
  // A word without a star must match the whole name: "STTORRY" only starts with "STTOR", so it is
  // not left out.
  EXPECT_FALSE(matchesAvoidList("STTORRY", "STTOR CLSCAN*"));
  EXPECT_FALSE(matchesAvoidList("Start", ""));
  PackageDeclarations d;
  std::string err;
  // "St*" takes both Start and Stop out of the signals, and "Mode" takes out only that newtype.
  // Pair, Small and MaxCount stay in the types.
  ASSERT_TRUE(readPackageXml(kDemoXml, "demo.xml", "St*", "Mode", &d, &err)) << err;
  EXPECT_EQ(d.signals, "");
  EXPECT_EQ(d.types.find("Mode"), std::string::npos);
  // leftOut lists the names that were dropped in the order the elements appear in the XML.
  EXPECT_EQ(d.leftOut, (std::vector<std::string>{"Start", "Stop", "Mode"}));
}

TEST(PackageFromXml, ThePackageDiagramJoinsTheSystemOnce) {
  test::ScratchDir dir;
  // The example system is copied into a scratch directory, because the conversion adds a node to
  // it and writes files beside it.
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  CurrentSystem current;
  KWStringOutputStream log;
  current.setLog(&log);
  std::string err;
  ASSERT_TRUE(current.openSystem(dir.file("demo.krv"), false, &err)) << err;
  test::writeText(dir.file("signals.xml"), kDemoXml);
  test::ScriptedUserInterface ui;
  ASSERT_TRUE(convertXmlToPackage(current, ui, "signals.xml", "signals.sun", log, &err)) << err;
  // The same conversion runs a second time, so the count below shows that the package node is not
  // added twice.
  ASSERT_TRUE(convertXmlToPackage(current, ui, "signals.xml", "signals.sun", log, &err)) << err;
  int found = 0;
  current.system().walk([&](KRVNode& n) {
    if (n.isFileNode() && static_cast<OFileNode&>(n).fileName() == dir.file("signals.sun")) {
      ++found;
      EXPECT_EQ(n.name(), "DemoSignals");
      // Only the last two decimal digits of the node type are compared.
      EXPECT_EQ(n.type() % 100, 11);
    }
    return true;
  });
  EXPECT_EQ(found, 1);
  // Joining the package to the system leaves the system modified, because nothing in this test
  // saves it.
  EXPECT_TRUE(current.isModified());
  // The declarations stand in the file as the one page's text.
  const std::string store = test::program("krvstore");
  std::string listing =
      test::readCommand(store + " tree " + dir.file("signals.sun") + " 9 Declarations");
  EXPECT_NE(listing.find("signal Start(Integer, Boolean);"), std::string::npos) << listing;
  EXPECT_NE(listing.find("endnewtype Mode;"), std::string::npos) << listing;

  // A file that is not there is refused with its reason; nothing is written.
  EXPECT_FALSE(convertXmlToPackage(current, ui, "nowhere.xml", "other.sun", log, &err));
  EXPECT_NE(err.find("nowhere.xml"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir.file("other.sun")));
}

}  // namespace
}  // namespace krv
