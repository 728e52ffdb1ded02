// File > Print... in the real window: the dialog over the system's print choices, a run that
// writes the chosen file, the choices kept with the system when it is saved, and a refused job
// shown under "Print Error".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/GuiSession.h"

namespace krv::test {
namespace {

// The demo with [PRINTOPTIONS] that begin with lines.
std::string demoPrintingTo(const std::string& name, const std::string& lines) {
  std::string dir = copyDemo(name);
  std::string krv = readText(dir + "/demo.krv");
  // Inserts the lines just after the section header: 15 is the length of "[PRINTOPTIONS]" plus its
  // newline, so the given options come before the demo's own.
  krv.insert(krv.find("[PRINTOPTIONS]\n") + 15, lines);
  writeText(dir + "/demo.krv", krv);
  return dir;
}

// Reads the height from xdotool's "Geometry: WxH" line: the number after the first 'x' past that
// label, e.g. "Geometry: 640x480" gives 480; 0 when the output has no such line.
int windowHeight(GuiSession& gui, const std::string& window) {
  std::string geometry = gui.xdo("getwindowgeometry " + window);
  std::size_t at = geometry.find("Geometry: ");
  if (at == std::string::npos) return 0;
  return std::stoi(geometry.substr(geometry.find('x', at) + 1));
}

int windowWidth(GuiSession& gui, const std::string& window) {
  std::string geometry = gui.xdo("getwindowgeometry " + window);
  std::size_t at = geometry.find("Geometry: ");
  if (at == std::string::npos) return 0;
  // Skips the 10 characters of "Geometry: "; std::stoi stops at the 'x', so "Geometry: 640x480"
  // gives 640.
  return std::stoi(geometry.substr(at + 10));
}

// Opens File > Print... and returns the dialog.
std::string openPrintDialog(GuiSession& gui, const std::string& win) {
  gui.focus(win);
  // Clicks the File title in the menu bar, then the Print... entry, both in the main window's
  // coordinates; an empty id means the menu could not be driven.
  if (!gui.menu(win, "25 15", "38 146")) return {};
  return gui.waitWindow("^Print$");
}

void pressPrint(GuiSession& gui, const std::string& dialog) {
  // The button row is found from the dialog's current height rather than a fixed point, so the
  // click lands 30 pixels above its bottom edge whatever size the dialog takes; Print is at x 44.
  int height = windowHeight(gui, dialog);
  gui.xdo("mousemove --window " + dialog + " 44 " + std::to_string(height - 30) + " click 1");
}

TEST(PrintDialog, PrintsTheChosenJobAndKeepsTheChoices) {
  GuiSession gui("print");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = demoPrintingTo("print", "PrintToFile=True\nPrinterFile=window.ps\n");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  std::string dialog = openPrintDialog(gui, win);
  ASSERT_FALSE(dialog.empty()) << "File > Print... opened no dialog";
  gui.shot(dialog, "01-dialog");
  gui.xdo("mousemove --window " + dialog + " 28 350 click 1");  // Table of contents
  gui.shot(dialog, "02-contents");
  pressPrint(gui, dialog);
  ASSERT_TRUE(gui.waitWindowGone("^Print$"));
  // Waits for the PostScript end marker so that the file is read only once the job has finished
  // writing it.
  ASSERT_TRUE(GuiSession::waitFileContains(dir + "/window.ps", "%%EOF\n"));
  std::string ps = readText(dir + "/window.ps");
  // A first page labelled "i" is the contents page, numbered apart from the body pages.
  EXPECT_NE(ps.find("%%Page: \"i\" 1\n"), std::string::npos) << "no contents page first";
  int code = -1;
  // Ghostscript renders every page at 30 dpi into the artefact directory for a person to look at;
  // with -q it prints nothing on a good file, so any output or a nonzero exit code means the
  // PostScript is faulty.
  std::string gs = shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r30 -sOutputFile=" +
                             quote(GuiSession::artefactDir() + "/print-page-%d.png") + " " +
                             quote(dir + "/window.ps") + " 2>&1",
                         &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(gs, "");

  // The choice is the system's now: saving writes it.
  gui.focus(win);
  gui.keys("ctrl+s");
  // The contents switch clicked in the dialog must reach the saved system file, not only the
  // printed job.
  EXPECT_TRUE(GuiSession::waitFileContains(dir + "/demo.krv", "\nTableOfContents=True\n"))
      << readText(dir + "/demo.krv");
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
}

TEST(PrintDialog, ARefusedJobIsShownUnderPrintError) {
  GuiSession gui("print-error");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  // The printer file lies in a directory that does not exist, so the job cannot be written and
  // must be refused.
  std::string dir = demoPrintingTo("print-error", "PrintToFile=True\nPrinterFile=no/such/dir.ps\n");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  std::string dialog = openPrintDialog(gui, win);
  ASSERT_FALSE(dialog.empty());
  pressPrint(gui, dialog);
  std::string error = gui.waitWindow("^Print Error$");
  ASSERT_FALSE(error.empty()) << "no error shown";
  gui.shot(error, "01-error");
  // The refused job must not create the missing directory.
  EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
  gui.focus(error);
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Print Error$"));
  gui.focus(win);
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
}

// The dialog fits the screen (Xvfb's is 1280 pixels wide), and its Cancel button at the right
// end of the button row closes it without printing.
TEST(PrintDialog, FitsTheScreenAndCancelIsWithinReach) {
  GuiSession gui("print-cancel");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = demoPrintingTo("print-cancel", "PrintToFile=True\nPrinterFile=cancelled.ps\n");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  std::string dialog = openPrintDialog(gui, win);
  ASSERT_FALSE(dialog.empty()) << "File > Print... opened no dialog";
  gui.shot(dialog, "01-dialog");
  int width = windowWidth(gui, dialog);
  int height = windowHeight(gui, dialog);
  EXPECT_LE(width, 1280) << "the print dialog is wider than the screen";
  // Cancel is taken to lie 45 pixels in from the right edge, on the same row as Print, 30 pixels
  // above the bottom.
  gui.xdo("mousemove --window " + dialog + " " + std::to_string(width - 45) + " " +
          std::to_string(height - 30) + " click 1");
  EXPECT_TRUE(gui.waitWindowGone("^Print$")) << "no Cancel at the right end of the buttons";
  // Cancel must close the dialog without writing the chosen file.
  EXPECT_FALSE(std::filesystem::exists(dir + "/cancelled.ps"));
}

}  // namespace
}  // namespace krv::test
