// gtest first: the X headers define None, Bool and friends as macros.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/Xutil.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <filesystem>
#include <fstream>

#include "model/SystemFileReader.h"
#include "options/ViewOptions.h"
#include "project/TreeIcons.h"
#include "support/Xvfb.h"
#include "ui/TreeArea.h"

namespace krv {
namespace {

// What the drawing area shows, as 0xRRGGBB pixels.
struct Capture {
  // Both sizes stay 0 and pixels stays empty when XGetImage fails, which the tests'
  // ASSERT_FALSE(pixels.empty()) catches.
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // Pixels are stored row by row. With width 900, (3, 2) is index 2 * 900 + 3 = 1803. The size_t
  // casts do the multiplication in size_t rather than int.
  uint32_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  // Used before at() so that layout points scrolled off or lying past the window edge are skipped
  // instead of read out of range.
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// The demo system drawn by the tree area under a private Xvfb, with several view options: the
// window paints what the layout placed. Each drawing is kept as
// build/gui-artifacts/treearea-<name>.ppm for a person to look at.
class TreeAreaPicture : public ::testing::Test {
 protected:
  // Order matters: the TreeArea is built on the form before the shell is realized, and the shell
  // is realized before the demo loads. Attaching is off while the file loads and is then done once
  // with attachAll.
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    XtToolkitInitialize();
    app_ = XtCreateApplicationContext();
    int argc = 0;
    display_ =
        XtOpenDisplay(app_, xvfb_.display().c_str(), "picture", "KRV", nullptr, 0, &argc, nullptr);
    ASSERT_NE(display_, nullptr);
    shell_ = XtVaAppCreateShell("picture", "KRV", applicationShellWidgetClass, display_, XmNwidth,
                                900, XmNheight, 760, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell_, nullptr);
    view_.SetDefaults();
    area_ = std::make_unique<TreeArea>(form, system_, view_);
    XtVaSetValues(area_->widget(), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtRealizeWidget(shell_);
    // The demo is copied into a freshly emptied work directory, and the system file is loaded from
    // that copy.
    std::string dir = KRV_BINARY_DIR "/gui-work/treearea-picture";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", dir,
                          std::filesystem::copy_options::recursive);
    KWStringOutputStream log;
    std::string messages;
    area_->setAttachOnAdd(false);
    // The reader's log is printed if the load does not return kRead.
    ASSERT_EQ(loadSystemFile(dir + "/demo.krv", system_, true, log, &messages),
              SystemReadStatus::kRead)
        << log.str();
    area_->setAttachOnAdd(true);
    area_->attachAll();
    settle();
  }
  // Runs even when an ASSERT stopped SetUp early, so each step checks its handle. The area
  // detaches and goes before the system it shows, and the widgets go before the display and
  // context.
  void TearDown() override {
    if (area_) area_->detachAll();
    area_.reset();
    system_.clear();
    if (shell_) XtDestroyWidget(shell_);
    if (display_) XtCloseDisplay(display_);
    if (app_) XtDestroyApplicationContext(app_);
  }
  // XSync waits until the server has handled every request, so the events they caused are queued.
  // The loop then dispatches all pending events, exposes included, so painting has finished before
  // a capture.
  void settle() {
    XSync(display_, False);
    while (XtAppPending(app_)) XtAppProcessEvent(app_, XtIMAll);
  }

  // The drawing area's pixels, also written to the artefact file name.
  Capture capture(const std::string& name) {
    // Redraw, then settle, so the window holds the current painting when XGetImage reads it.
    area_->redraw();
    settle();
    Widget w = area_->drawingArea();
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    Capture c;
    XImage* image = XGetImage(display_, XtWindow(w), 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return c;
    c.width = width;
    c.height = height;
    // P6 header with width, height and maximum 255. Each pixel then adds three bytes, red first:
    // 0x808080 writes 0x80 0x80 0x80.
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The 0xffffff mask keeps the low 24 bits, taken as 0xRRGGBB.
        auto p = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff);
        c.pixels.push_back(p);
        for (int shift : {16, 8, 0}) ppm += static_cast<char>((p >> shift) & 0xff);
      }
    XDestroyImage(image);
    std::string dir = KRV_BINARY_DIR "/gui-artifacts";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/treearea-" + name + ".ppm", std::ios::binary) << ppm;
    return c;
  }

  // Pixels of the rows in view that differ from the layout: icons where it put them, and, for
  // solid thin lines, the lines it computed.
  int mismatches(const Capture& c, bool checkLines, int left = 0) {
    // Layout positions are content coordinates. Each expected point is shifted up by the scroll
    // top and left by left before lookup, and points outside the capture are not counted.
    const TreeLayout& layout = area_->treeLayout();
    const TreeMetrics& m = layout.metrics();
    int top = area_->scrollTop();
    int wrong = 0;
    auto expect = [&](int x, int y, uint32_t rgb) {
      if (c.inside(x - left, y - top) && c.at(x - left, y - top) != rgb) ++wrong;
    };
    for (size_t i = 0; i < layout.rows().size(); ++i) {
      const PlacedRow& row = layout.rows()[i];
      // Rows come in increasing y, so the loop stops at the first row starting below the view and
      // skips rows ending above it.
      if (row.y - top >= c.height) break;
      if (row.y + layout.rowHeight() <= top) continue;
      const RowContent& content = row.measured->content;
      // Only opaque icon pixels are compared, with their alpha masked off.
      const PixelImage& icon = images_.icon(content.iconClass, content.picture, m.iconSize);
      for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
          if (!PixelImage::transparent(icon.at(x, y)))
            expect(row.iconX + x, row.iconY + y, icon.at(x, y) & 0xffffff);
      if (!checkLines) continue;
      std::vector<LineSegment> lines;
      layout.rowLines(static_cast<int>(i), &lines);
      // The end point is shared with what follows (the next row, the child's box).
      for (const LineSegment& s : lines)
        for (int y = s.y1, x = s.x1; y < s.y2 || x < s.x2; s.y1 != s.y2 ? ++y : ++x)
          expect(x, y, 0x808080);
    }
    return wrong;
  }

  // Declared first, so the server is started before the other members exist and stopped after all
  // of them are destroyed.
  test::Xvfb xvfb_;
  XtAppContext app_ = nullptr;
  Display* display_ = nullptr;
  Widget shell_ = nullptr;
  KRVSystem system_;
  ViewOptions view_;
  std::unique_ptr<TreeArea> area_;
  IconImages images_;
};

TEST_F(TreeAreaPicture, DemoAtSeveralScalesAndRepresentations) {
  struct Case {
    const char* name;
    int scale;
    int representation;
    bool separators, dashed, fileNames, typeNames;
  } cases[] = {
      {"list-100", 100, 0, false, false, false, false},
      {"tree-100", 100, 2, true, false, true, false},
      {"tree-dashed-100", 100, 2, true, true, false, true},
      {"tree-200", 200, 2, true, true, true, false},
      {"list-200", 200, 0, true, false, true, true},
      {"tree-50", 50, 2, true, false, true, false},
      {"tree-150", 150, 2, true, true, false, false},
  };
  // The selection is set once and stays the same through every case.
  system_.setSelectedNode(system_.roots()[0]->child(0));
  for (const Case& c : cases) {
    view_.Scale = c.scale;
    view_.TreeRepresentation = c.representation;
    view_.ShowSeparators = c.separators;
    view_.ShowDashed = c.dashed;
    view_.ShowFileNames = c.fileNames;
    view_.ShowTypeName = c.typeNames;
    area_->viewChanged();
    Capture picture = capture(c.name);
    ASSERT_FALSE(picture.pixels.empty()) << c.name;
    const TreeLayout& layout = area_->treeLayout();
    ASSERT_GT(layout.rows().size(), 10u) << c.name;
    // Line pixels are compared only for representation 2 drawn solid at line width 0. Every other
    // case checks the icons alone.
    bool thinSolidTree = c.representation == 2 && !c.dashed && layout.metrics().lineWidth == 0;
    EXPECT_EQ(mismatches(picture, thinSolidTree), 0) << c.name;
    // The separators cross the whole view in their grey.
    for (const TreeLayout::Separator& s : layout.separators()) {
      // Separator y is in content coordinates. Subtracting the scroll top gives the window row.
      int y = s.y - area_->scrollTop();
      // Samples the left edge, the middle and the right edge. Dashed separators are skipped, since
      // a sample may fall in a gap.
      for (int x : {0, picture.width / 2, picture.width - 1}) {
        if (!s.dashed && picture.inside(x, y)) {
          EXPECT_EQ(picture.at(x, y), 0xa0a0a0u) << c.name << " " << s.y;
        }
      }
    }
    // The layout has separators exactly when the option is on.
    EXPECT_EQ(layout.separators().empty(), !c.separators) << c.name;
  }
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// A view smaller than the tree, scrolled both ways: the rows and lines are painted where the
// layout put them, less the scroll position.
TEST_F(TreeAreaPicture, ScrolledViewPaintsTheLayoutShifted) {
  // The shell is shrunk to 420x260 so the demo overflows it both ways and both scroll offsets can
  // be non-zero.
  XtVaSetValues(shell_, XmNwidth, 420, XmNheight, 260, nullptr);
  settle();
  struct Case {
    const char* name;
    int scale;
    bool dashed;
    int dx, dy;
  } cases[] = {
      {"scrolled-100", 100, false, 37, 45},
      {"scrolled-dashed-100", 100, true, 5, 33},
      {"scrolled-200", 200, true, 131, 257},
  };
  view_.TreeRepresentation = 2;
  view_.ShowSeparators = true;
  for (const Case& c : cases) {
    view_.Scale = c.scale;
    view_.ShowDashed = c.dashed;
    area_->viewChanged();
    // Scrolling far back first brings the view to the top-left corner, so dx and dy act as
    // absolute offsets. The next check expects scrollTop to equal dy.
    area_->scrollBy(-100000, -100000);
    area_->scrollBy(c.dx, c.dy);
    Capture picture = capture(c.name);
    ASSERT_FALSE(picture.pixels.empty()) << c.name;
    EXPECT_EQ(area_->scrollTop(), c.dy) << c.name;
    // dx is passed as left so icons are looked up shifted by the horizontal scroll. Lines are
    // checked only for the solid 100% case.
    EXPECT_EQ(mismatches(picture, c.scale == 100 && !c.dashed, c.dx), 0) << c.name;
  }
}

}  // namespace
}  // namespace krv
