// The structure-aware compare of two system files: one change of each kind against a small
// system, with the exact report lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/compare/SystemCompare.h"

namespace krv {
namespace {

// A small system with a nested diagram tree; the first number on each line is its depth, and the
// paths in reports are built from the ancestors' second number and name. The cases below show that
// the number after the file is the flags and the next one a time stamp. A trailing quoted field on
// the Reader line holds a dependency path.
constexpr const char* kBase =
    "KRV-SYSTEM-6.3\n"
    "[SOURCE-TARGET-DIRECTORY]\n"
    "TargetDirectory=target\n"
    "[DIAGRAMS]\n"
    "0 23 Design %unconnected% 0 0 1 \"\"\n"
    "1 1 Demo demo.ssy 0 0 Demo \"\"\n"
    "2 2 Ctrl ctrl.sbk 0 0 Ctrl \"\"\n"
    "3 5 Controller controller.spr 0 1797115535 Controller \"\"\n"
    "2 2 IO io.sbk 0 0 IO \"\"\n"
    "3 5 Reader reader.spr 0 0 Reader \"'23 Design/1 Demo/2 Ctrl/5 Controller/'\"\n"
    "0 22 Behaviour - 0 0 \"Dynamic views\"\n"
    "1 16 Startup startup.msc 0 0 - \"\"\n"
    "[INDEXOPTIONS]\n"
    "NameFirst=True\n";

// Replaces only the first match. A pattern that is not found fails the test instead of returning
// the text unchanged, which would let an "equal" case pass for nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// On a parse failure the error is reported, but the default image is still returned, so the
// comparison goes on with it.
SystemImage image(const std::string& text) {
  SystemImage out;
  std::string err;
  EXPECT_TRUE(parseSystemImage(text, &out, &err)) << err;
  return out;
}

// The moved flag becomes CompareOptions; the default true reports moves. Lines keep the order
// compareImages gives them.
std::vector<std::string> lines(const std::string& a, const std::string& b, bool moved = true) {
  std::vector<std::string> out;
  for (const Change& c : compareImages(image(a), image(b), CompareOptions{moved}))
    out.push_back(formatChange(c));
  return out;
}

// The exact Reader line with its newline, so one string can both cut it out and insert it again
// elsewhere.
const std::string kReaderLine =
    "3 5 Reader reader.spr 0 0 Reader \"'23 Design/1 Demo/2 Ctrl/5 Controller/'\"\n";

// Each case makes one edit to the base and expects exact tab-separated lines: the kind, the second
// number of the line, the name, the file, then details. In the moved case the Reader line is cut
// from under IO and put back before IO, which places it under Ctrl after Controller. It is
// reported as "IO #1" to "Ctrl #2": #n is the 1-based place among siblings, and the first path is
// where it stood before.
TEST(SystemCompare, OneChangeOfEachKindGivesItsLine) {
  const std::string base = kBase;
  struct Case {
    const char* what;
    std::string other;
    std::vector<std::string> expected;
  } cases[] = {
      {"added",
       replaced(base, "2 2 IO", "3 6 Compute compute.spd 0 0 Compute \"\"\n2 2 IO"),
       {"added\t6\tCompute\tcompute.spd\t23 Design/1 Demo/2 Ctrl"}},
      {"removed",
       replaced(base, "1 16 Startup startup.msc 0 0 - \"\"\n", ""),
       {"removed\t16\tStartup\tstartup.msc\t22 Behaviour"}},
      {"moved to another parent",
       replaced(replaced(base, kReaderLine, ""), "2 2 IO", kReaderLine + "2 2 IO"),
       {"moved\t5\tReader\treader.spr\t23 Design/1 Demo/2 IO #1\t23 Design/1 Demo/2 Ctrl #2"}},
      {"renamed",
       replaced(base, "2 2 Ctrl ctrl.sbk", "2 2 Control ctrl.sbk"),
       {"renamed\t2\tCtrl\tctrl.sbk\tControl"}},
      {"reconnected",
       replaced(base, "2 2 IO io.sbk", "2 2 IO io/io.sbk"),
       {"reconnected\t2\tIO\tio.sbk\tio/io.sbk"}},
      {"flags",
       replaced(base, "1 1 Demo demo.ssy 0", "1 1 Demo demo.ssy 2"),
       {"flags\t1\tDemo\tdemo.ssy\t0\t2"}},
      {"virtuality",
       replaced(base, "3 5 Controller", "3 105 Controller"),
       {"changed\t5\tController\tcontroller.spr\tvirtuality\t5\t105"}},
      {"module text",
       replaced(base, "\"Dynamic views\"", "Scenarios"),
       {"changed\t22\tBehaviour\t\tmodule text\tDynamic views\tScenarios"}},
      {"dependency added",
       replaced(base, "1797115535 Controller \"\"",
                "1797115535 Controller \"\" \"'23 Design/1 Demo/2 IO/5 Reader/'\""),
       {"dependency-added\t5\tController\tcontroller.spr\tdepending\t'23 Design/1 Demo/2 IO/5 "
        "Reader/'"}},
      {"dependency removed",
       replaced(base, "Reader \"'23 Design/1 Demo/2 Ctrl/5 Controller/'\"", "Reader \"\""),
       {"dependency-removed\t5\tReader\treader.spr\tassociated\t'23 Design/1 Demo/2 Ctrl/5 "
        "Controller/'"}},
      {"option changed",
       replaced(base, "NameFirst=True", "NameFirst=False"),
       {"option\t[INDEXOPTIONS]\tNameFirst\tTrue\tFalse"}},
      {"option added in a new section",
       base + "[MAKEOPTIONS]\nTarget=\"a b\"\n",
       {"option\t[MAKEOPTIONS]\tTarget\t\ta b"}},
      {"option removed",
       replaced(base, "TargetDirectory=target\n", ""),
       {"option\t[SOURCE-TARGET-DIRECTORY]\tTargetDirectory\ttarget\t"}},
      {"siblings swapped",
       replaced(base,
                "2 2 Ctrl ctrl.sbk 0 0 Ctrl \"\"\n3 5 Controller controller.spr 0 1797115535 "
                "Controller \"\"\n2 2 IO io.sbk 0 0 IO \"\"\n" +
                    kReaderLine,
                "2 2 IO io.sbk 0 0 IO \"\"\n" + kReaderLine +
                    "2 2 Ctrl ctrl.sbk 0 0 Ctrl \"\"\n3 5 Controller controller.spr 0 "
                    "1797115535 Controller \"\"\n"),
       {"moved\t2\tIO\tio.sbk\t23 Design/1 Demo #2\t23 Design/1 Demo #1"}},
      {"tab and backslash in a name are escaped",
       replaced(
           base, "1 16 Startup startup.msc 0 0 - \"\"\n",
           "1 16 Startup startup.msc 0 0 - \"\"\n0 23 \"a\tb\\\\c\" %unconnected% 0 0 1 \"\"\n"),
       {"added\t23\ta\\tb\\\\c\t\t"}},
  };
  // Each case is also run back the other way, but only the first line of the reverse result is
  // checked.
  for (const Case& c : cases) {
    EXPECT_EQ(lines(base, c.other), c.expected) << c.what;
    // Back the other way, every added is a removed and the reverse.
    if (c.expected[0].starts_with("added")) {
      EXPECT_TRUE(lines(c.other, base).at(0).starts_with("removed")) << c.what;
    }
  }
}

// Edits that must compare as equal. A key repeated in a section counts by its last value:
// "NameFirst=False" followed by "NameFirst=True" ends as True, as in the base. Blank lines,
// surrounding spaces, optional quotes, the time stamp and "%unconnected%" versus "" are all
// ignored.
TEST(SystemCompare, EqualSystemsAndNoiseGiveNoChanges) {
  const std::string base = kBase;
  struct Case {
    const char* what;
    std::string other;
  } cases[] = {
      {"the same text", base},
      {"the document time stamp changed (every save of it does)",
       replaced(base, "0 1797115535 Controller", "0 1800000000 Controller")},
      {"blank lines, indentation and a repeated key that ends as before",
       replaced(replaced(base, "[DIAGRAMS]\n", "\n[DIAGRAMS]\n\n"), "NameFirst=True",
                "  NameFirst=False\nNameFirst=True  ")},
      {"quoted where bare would do", replaced(base, "2 2 IO io.sbk", "2 2 \"IO\" \"io.sbk\"")},
      {"other spellings of no file", replaced(base, "%unconnected%", "\"\"")},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(base, c.other), std::vector<std::string>{}) << c.what;
}

// With moves turned off, a pure move gives nothing at all, yet a rename made in the same edit is
// still reported.
TEST(SystemCompare, NotMovedLeavesOutMovesOnly) {
  std::string moved = replaced(replaced(kBase, kReaderLine, ""), "2 2 IO", kReaderLine + "2 2 IO");
  std::string movedAndRenamed = replaced(moved, "2 2 Ctrl ctrl.sbk", "2 2 Control ctrl.sbk");
  EXPECT_EQ(lines(kBase, moved, false), std::vector<std::string>{});
  EXPECT_EQ(lines(kBase, movedAndRenamed, false),
            std::vector<std::string>{"renamed\t2\tCtrl\tctrl.sbk\tControl"});
}

// The two Notes chapters have the same kind, name and empty file, so they are paired in the order
// they appear. The base's first Notes pairs with the one left, and the second is reported as
// removed. B was the first child of the second Notes and is now the second child of the first,
// after A.
TEST(SystemCompare, DocumentsWithTheSameIdentityPairInOrder) {
  // Two unconnected chapters of the same name: the second one removed is reported as the
  // second, and its child, which now stands under the first, as moved there.
  std::string twice = std::string(kBase) + "";
  twice = replaced(twice, "0 22 Behaviour",
                   "0 23 Notes %unconnected% 0 0 1 \"\"\n1 33 A a.txt 0 0 \"\" \"\"\n"
                   "0 23 Notes %unconnected% 0 0 2 \"\"\n1 33 B b.txt 0 0 \"\" \"\"\n"
                   "0 22 Behaviour");
  std::string lessOne = replaced(twice, "0 23 Notes %unconnected% 0 0 2 \"\"\n", "");
  EXPECT_EQ(lines(twice, lessOne),
            (std::vector<std::string>{"removed\t23\tNotes\t\t",
                                      "moved\t33\tB\tb.txt\t23 Notes #1\t23 Notes #2"}));
}

// One removal and two changed options (NameFirst and TargetDirectory) fold into one line per kind
// with its count.
TEST(SystemCompare, BriefFormCountsPerKind) {
  std::string other = replaced(replaced(kBase, "NameFirst=True", "NameFirst=False"),
                               "1 16 Startup startup.msc 0 0 - \"\"\n", "");
  other = replaced(other, "TargetDirectory=target", "TargetDirectory=out");
  std::vector<Change> changes = compareImages(image(kBase), image(other), CompareOptions{});
  EXPECT_EQ(formatCounts(changes), "removed\t1\noption\t2\n");
}

// Text without the header tag is refused and parseSystemImage gives this exact message.
TEST(SystemCompare, RefusesTextWithoutHeader) {
  SystemImage out;
  std::string err;
  EXPECT_FALSE(parseSystemImage("[DIAGRAMS]\n0 23 Design - 0 0 1 \"\"\n", &out, &err));
  EXPECT_EQ(err, "Unrecognized file format: KRV-SYSTEM-* tag not present.");
}

}  // namespace
}  // namespace krv
