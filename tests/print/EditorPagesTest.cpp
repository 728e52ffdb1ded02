// What Trellisor tells an editor when it offers it a diagram to print, and what it prints with
// the editor's answer or without one, through an editor stand-in that records the job.
#include <gtest/gtest.h>

#include <filesystem>

#include "options/OptionValues.h"
#include "print/EditorPages.h"
#include "print/RecordingDrawable.h"
#include "print/SystemPrintDriver.h"

namespace krv {
namespace {

class RecordingEditors final : public EditorPageSource {
 public:
  explicit RecordingEditors(std::vector<std::string> answer) : answer_(std::move(answer)) {}
  bool printPages(int toolType, const std::string& jobText,
                  std::vector<std::string>* pageNames) override {
    asked.push_back(toolType);
    // Reset on each call so the recorded options come only from this call's job text, never from
    // an earlier one.
    job = PrintOptions();
    forEachOptionLine(jobText, [&](std::string_view key, const std::string& value) {
      // Every line of the job text must be an option that PrintOptions accepts; a rejected line
      // fails the test and shows its key.
      EXPECT_TRUE(job.ReadOption(key, value, nullptr)) << key;
    });
    // Checked inside the call, while the server still holds the directory, because the test later
    // expects it to be gone.
    directoryExisted = std::filesystem::is_directory(job.TempFile);
    if (answer_.empty()) return false;
    *pageNames = answer_;
    return true;
  }
  std::vector<int> asked;
  PrintOptions job;
  bool directoryExisted = false;

 private:
  // The canned page names; empty means refuse.
  std::vector<std::string> answer_;
};

// Builds a fresh server for the example's ctrl.sbk on each call, so every case hands its own one
// to an EditorPrintServer.
std::unique_ptr<DiagramPrintServer> ctrl() {
  return std::make_unique<DiagramPrintServer>("Ctrl", KRV_SOURCE_DIR "/examples/demo/ctrl.sbk", 2,
                                              "Block");
}

TEST(EditorPrintServer, TheEditorGetsTheDocumentARoomAndADirectoryForItsPages) {
  // With a served answer, the editor's names become the item's pages. With a refusal, the item
  // keeps its own single page, Interaction, and no editor picture is placed.
  struct Case {
    const char* what;
    std::vector<std::string> answer;  // empty: the editor refuses
    std::vector<std::string> pageNames;
    bool includes;
  } cases[] = {
      {"served", {"Interaction", "Overview"}, {"Interaction", "Overview"}, true},
      {"refused", {}, {"Interaction"}, false},
  };
  for (const Case& c : cases) {
    RecordingEditors editors(c.answer);
    PrintOptions job;
    // A nonzero upper margin in the caller's job, to show that the server sends 0 to the editor
    // instead.
    job.FrameMarginUpper = 10;
    std::string directory;
    {
      EditorPrintServer item(ctrl(), job, editors);
      item.setTreeDepth(2);
      PrintArea area;
      // The area reaches the editor as User paper of a tenth of these numbers: 1800 becomes 180
      // and 2500 becomes 250.
      area.width = 1800;
      area.height = 2500;
      std::string err;
      ASSERT_TRUE(item.paginate(area, &err)) << c.what << err;
      // paginate asks the editors exactly once, with tool 6000 for this diagram.
      EXPECT_EQ(editors.asked, std::vector<int>{6000}) << c.what;
      const PrintOptions& sent = editors.job;
      directory = sent.TempFile;
      EXPECT_TRUE(editors.directoryExisted) << c.what;
      EXPECT_FALSE(sent.IsOriginator) << c.what;
      EXPECT_EQ(sent.SubFile, KRV_SOURCE_DIR "/examples/demo/ctrl.sbk") << c.what;
      EXPECT_EQ(sent.TreeLevel, 2) << c.what;
      EXPECT_EQ(sent.FramePaperFormat, "User") << c.what;
      EXPECT_EQ(sent.FrameUserPaperWidth, 180) << c.what;
      EXPECT_EQ(sent.FrameUserPaperHeight, 250) << c.what;
      EXPECT_EQ(sent.FrameMarginUpper, 0) << c.what;
      EXPECT_EQ(item.servedByEditor(), c.includes) << c.what;
      ASSERT_EQ(item.pageCount(), static_cast<int>(c.pageNames.size())) << c.what;
      for (int i = 0; i < item.pageCount(); ++i) {
        EXPECT_EQ(item.pageName(i), c.pageNames[static_cast<std::size_t>(i)]) << c.what;
        test::RecordingDrawable out;
        item.printPage(out, i, area);
        // The drawable log line expected for an editor page: the page file for the 1-based page
        // number, placed at 0 0. It is present only when the editor served.
        std::string eps = "eps " + editorPageFile(directory, i + 1) + " 0 0\n";
        EXPECT_EQ(out.log.find(eps) != std::string::npos, c.includes) << c.what << out.log;
      }
      // While the server lives, the directory is still there only if the editor served. After a
      // refusal it is already gone.
      EXPECT_EQ(std::filesystem::exists(directory), c.includes) << c.what;
    }
    // The inner scope has destroyed the server, so in both cases its directory must be removed by
    // now.
    EXPECT_FALSE(std::filesystem::exists(directory)) << c.what << ": the run's pages stay";
  }
}

// Only the PostScript formats can hold an editor's pictures; the others draw the symbols.
TEST(SystemPrintDriver, OnlyThePostScriptFormatsAskTheEditors) {
  struct Case {
    int format;
    bool asks;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {6, false}, {8, false}, {10, true}};
  // Each pair is a destination format number and whether printing to it includes the editors'
  // pages.
  for (const Case& c : cases)
    EXPECT_EQ(SystemPrintDriver::includesEditorPages(c.format), c.asks) << c.format;
  struct Kind {
    int type;
    int tool;
  } kinds[] = {{2, 6000}, {16, 7000}, {21, 35000}, {40, 35000}, {33, 0}};
  // editorToolTypeFor maps a diagram type to the tool number it asks for, and type 33 maps to 0.
  for (const Kind& k : kinds) EXPECT_EQ(editorToolTypeFor(k.type), k.tool) << k.type;
}

}  // namespace
}  // namespace krv
