// Resetting change bars: the marks on the symbols of the selected diagrams' pages are taken out,
// judged by what `krvstore changebars` reads from the files; the diagrams that cannot be written
// are listed apart and left alone, and Undo brings the marks back byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/AtomicFile.h"
#include "model/NodeKinds.h"
#include "project/CurrentSystem.h"
#include "project/ProjectTestUtil.h"
#include "project/editing/DiagramFileEditor.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

std::string changeBars(const std::string& path) {
  return test::readCommand(test::program("krvstore") + " changebars '" + path + "' 2>&1");
}

// A page of symbols (kind, text, marked) written over the page component of file.
void putPage(const std::string& file, const std::string& page,
             const std::vector<std::tuple<int, std::string, bool>>& symbols) {
  std::string tree = "attr 13 text=\"" + page + "\"\nnode 31 id=1 extra=0,0 {\n";
  int id = 10;
  for (const auto& [kind, text, marked] : symbols) {
    tree += "  node " + std::to_string(kind) + " id=" + std::to_string(id++) +
            " extra=0,0 {\n    attr 12 text=\"" + text + "\"\n";
    if (marked) tree += "    attr 95 int=1\n";
    tree += "  }\n";
  }
  tree += "}\n";
  const std::string input = file + ".tree";
  test::writeText(input, tree);
  test::readCommand(test::program("krvstore") + " put-tree '" + file + "' 9 '" + page + "' < '" +
                    input + "'");
  fs::remove(input);
}

// The example with change bars on Controller's two pages and on Reader's page; Compute has none.
struct Marked {
  test::ScratchDir dir;
  CurrentSystem current;
  KWStringOutputStream log;
  test::ScriptedUserInterface ui;
  DiagramFileEditor editor{current, ui};

  Marked() {
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
    putPage(dir.file("controller.spr"), "Start",
            {{57, "dcl total Integer := 0;", true}, {54, "counts", false}});
    putPage(dir.file("controller.spr"), "Running", {{54, "waits for Sample", true}});
    putPage(dir.file("reader.spr"), "Main", {{57, "dcl count Integer;", true}});
    current.setLog(&log);
    std::string err;
    EXPECT_TRUE(current.openSystem(dir.file("demo.krv"), true, &err)) << err;
  }
  DiagramNode& diagram(std::string_view name) {
    DiagramNode* found = nullptr;
    current.system().walk([&](KRVNode& n) {
      if (!found && n.name() == name && n.kind() == NodeKind::kDiagram)
        found = static_cast<DiagramNode*>(&n);
      return !found;
    });
    EXPECT_TRUE(found) << name;
    return *found;
  }
};

TEST(ChangeBars, ResetTakesTheMarksOutOfTheSelectedDiagramsAndUndoPutsThemBack) {
  Marked m;
  const std::string controller = m.dir.file("controller.spr"), reader = m.dir.file("reader.spr");
  ASSERT_EQ(changeBars(controller), "Start\t10\nRunning\t10\n");
  ASSERT_EQ(changeBars(reader), "Main\t10\n");
  std::string controllerBytes, readerBytes, computeBytes, err;
  ASSERT_TRUE(readWholeFile(controller, &controllerBytes, &err));
  ASSERT_TRUE(readWholeFile(reader, &readerBytes, &err));
  ASSERT_TRUE(readWholeFile(m.dir.file("compute.spd"), &computeBytes, &err));
  const std::string pages =
      test::readCommand(test::program("krvstore") + " pages '" + controller + "'");

  // Ctrl selected: Ctrl, Controller and Compute take part; Reader is outside the selection.
  m.ui.byId[QuestionId::kResetChangeBars] = 0;
  ASSERT_TRUE(m.editor.resetChangeBars(selectedDiagrams(m.current, &m.diagram("Ctrl"))));
  ASSERT_EQ(m.ui.asked.size(), 1u);
  EXPECT_EQ(m.ui.asked[0].title, "Reset Change Bars");
  EXPECT_EQ(m.ui.asked[0].text,
            "Reset change bars in these diagrams?\nBlock Ctrl\nProcess Controller\n"
            "Procedure Compute");
  EXPECT_EQ(changeBars(controller), "");
  EXPECT_EQ(changeBars(reader), "Main\t10\n");
  std::string after;
  ASSERT_TRUE(readWholeFile(m.dir.file("compute.spd"), &after, &err));
  EXPECT_EQ(after, computeBytes) << "a file without bars is not written";
  EXPECT_EQ(test::readCommand(test::program("krvstore") + " pages '" + controller + "'"), pages)
      << "only the marks go";
  EXPECT_EQ(m.current.edits().undoName(), "Reset Change Bars");

  ASSERT_TRUE(m.current.edits().undo(m.current));
  ASSERT_TRUE(readWholeFile(controller, &after, &err));
  EXPECT_EQ(after, controllerBytes);
  ASSERT_TRUE(m.current.edits().redo(m.current));
  EXPECT_EQ(changeBars(controller), "");

  // Cancel changes nothing.
  m.ui.asked.clear();
  m.ui.byId[QuestionId::kResetChangeBars] = 1;
  EXPECT_FALSE(m.editor.resetChangeBars({&m.diagram("Reader")}));
  EXPECT_EQ(changeBars(reader), "Main\t10\n");
  ASSERT_TRUE(readWholeFile(reader, &after, &err));
  EXPECT_EQ(after, readerBytes);
}

// The diagrams that cannot be written are listed with their reason and left alone; with none
// left to write, nothing is asked.
TEST(ChangeBars, DiagramsThatCannotBeWrittenAreListedApart) {
  Marked m;
  OpenDocument edited;
  m.diagram("Controller").setOpenDocument(&edited);
  const bool root = ::geteuid() == 0;  // the super-user writes any file
  if (!root) fs::permissions(m.dir.file("compute.spd"), fs::perms::owner_read);
  m.ui.byId[QuestionId::kResetChangeBars] = 0;
  ASSERT_TRUE(m.editor.resetChangeBars(
      {&m.diagram("Controller"), &m.diagram("Compute"), &m.diagram("Reader")}));
  ASSERT_EQ(m.ui.asked.size(), 1u);
  std::string cannot =
      "Can not reset change bars in these diagrams:\n"
      "Process Controller: File is loaded in an editor\n";
  if (!root) cannot += "Procedure Compute: No write access to file\n";
  EXPECT_EQ(m.ui.asked[0].text, cannot + "\nReset change bars in these diagrams?\n" +
                                    (root ? "Procedure Compute\n" : "") + "Process Reader");
  EXPECT_EQ(changeBars(m.dir.file("reader.spr")), "");
  EXPECT_EQ(changeBars(m.dir.file("controller.spr")), "Start\t10\nRunning\t10\n");

  m.ui.asked.clear();
  EXPECT_FALSE(m.editor.resetChangeBars({&m.diagram("Controller")}));
  EXPECT_TRUE(m.ui.asked.empty());
  ASSERT_FALSE(m.ui.errors.empty());
  EXPECT_EQ(m.ui.errors.back(),
            "Reset Change Bars: Can not reset change bars in these "
            "diagrams:\nProcess Controller: File is loaded in an editor");
  m.diagram("Controller").setOpenDocument(nullptr);
}

}  // namespace
}  // namespace krv
