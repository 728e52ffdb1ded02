// gtest first: the X headers define None, Bool and friends as macros.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include "model/SystemFileReader.h"
#include "options/ViewOptions.h"
#include "support/Xvfb.h"
#include "ui/TreeArea.h"

namespace krv {
namespace {

// Reader is associated with Controller and depends on Writer: the links are no tree children of
// Reader, yet each gets a row of its own right after Reader's while Reader is open. Notes is a
// second root, so a second display section.
constexpr const char* kSystem =
    "KRV-SYSTEM-6.3\n[DIAGRAMS]\n"
    "0 1 Demo demo.ssy 0 0 Demo \"\"\n"
    "1 5 Controller controller.spr 0 0 Controller \"\"\n"
    "1 5 Reader reader.spr 0 0 Reader \"'1 Demo/5 Controller/'\" \"'1 Demo/5 Writer/'\"\n"
    "1 5 Writer writer.spr 0 0 Writer \"\"\n"
    "0 22 Notes - 0 0 \"\"\n";

class TreeAreaLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    XtToolkitInitialize();
    app_ = XtCreateApplicationContext();
    int argc = 0;
    display_ =
        XtOpenDisplay(app_, xvfb_.display().c_str(), "links", "KRV", nullptr, 0, &argc, nullptr);
    ASSERT_NE(display_, nullptr);
    shell_ = XtVaAppCreateShell("links", "KRV", applicationShellWidgetClass, display_, XmNwidth,
                                600, XmNheight, 400, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell_, nullptr);
    view_.SetDefaults();
    area_ = std::make_unique<TreeArea>(form, system_, view_);
    XtRealizeWidget(shell_);
    KWStringOutputStream log;
    std::string messages;
    area_->setAttachOnAdd(false);
    ASSERT_EQ(readSystemFile(kSystem, system_, true, log, &messages), SystemReadStatus::kRead)
        << log.str();
    area_->setAttachOnAdd(true);
    area_->attachAll();
  }
  void TearDown() override {
    if (area_) area_->detachAll();
    area_.reset();
    system_.clear();
    if (shell_) XtDestroyWidget(shell_);
    if (display_) XtCloseDisplay(display_);
    if (app_) XtDestroyApplicationContext(app_);
  }
  KRVNode& reader() { return *system_.roots()[0]->child(1); }

  test::Xvfb xvfb_;
  XtAppContext app_ = nullptr;
  Display* display_ = nullptr;
  Widget shell_ = nullptr;
  KRVSystem system_;
  ViewOptions view_;
  std::unique_ptr<TreeArea> area_;
};

TEST_F(TreeAreaLinks, DependencyRowFollowsItsDocument) {
  ASSERT_EQ(reader().name(), "Reader");
  // Demo, Controller, Reader, its two links, Writer and Notes.
  EXPECT_EQ(area_->visibleRows(), 7u);
  struct Case {
    bool links, dependencies;
    size_t rows;
  } cases[] = {
      {true, false, 6},  // "Associated with" stays
      {false, true, 5},  // no link row at all
      {false, false, 5},
      {true, true, 7},
  };
  for (const Case& c : cases) {
    view_.ShowLinks = c.links;
    view_.ShowDependencies = c.dependencies;
    area_->viewChanged();
    EXPECT_EQ(area_->visibleRows(), c.rows) << c.links << c.dependencies;
  }

  area_->beginUpdate();
  reader().setExpanded(false);
  area_->markDirty();
  area_->endUpdate();
  EXPECT_EQ(area_->visibleRows(), 5u) << "a closed document hides its links";
}

TEST_F(TreeAreaLinks, ScaleSizesRowsAndSectionsStartWhereTheirRootIs) {
  EXPECT_EQ(area_->rowHeight(), 20);
  EXPECT_EQ(area_->sectionStarts(), std::vector<int>{6}) << "Notes follows Demo's six rows";
  long built = area_->rowsBuilt();
  view_.Scale = 200;
  area_->viewChanged();
  EXPECT_EQ(area_->rowHeight(), 40);
  EXPECT_EQ(area_->rowsBuilt() - built, 5) << "every tree row is measured again";
  view_.Scale = 800;
  area_->viewChanged();
  EXPECT_EQ(area_->rowHeight(), 160);
  view_.Scale = 20;
  area_->viewChanged();
  EXPECT_GT(area_->rowHeight(), 0);
  EXPECT_LT(area_->rowHeight(), 20);

  // Without Demo's rows, Notes is the first section shown: no separator above it.
  area_->beginUpdate();
  system_.roots()[0]->setShown(false);
  area_->endUpdate();
  EXPECT_EQ(area_->sectionStarts(), std::vector<int>{});
}

// An X window cannot be taller than 32767 pixels; the view still reaches every row of a tree
// that is far taller.
TEST_F(TreeAreaLinks, ViewScrollsToRowsBeyondTheTallestWindow) {
  std::string text = "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 Big big.ssy 0 0 Big \"\"\n";
  for (int i = 0; i < 300; ++i)
    text += "1 5 P" + std::to_string(i) + " p.spr 0 0 P" + std::to_string(i) + " \"\"\n";
  area_->detachAll();
  system_.clear();
  KWStringOutputStream log;
  std::string messages;
  area_->setAttachOnAdd(false);
  ASSERT_EQ(readSystemFile(text, system_, true, log, &messages), SystemReadStatus::kRead)
      << log.str();
  area_->setAttachOnAdd(true);
  view_.Scale = 800;
  area_->attachAll();
  area_->viewChanged();
  ASSERT_EQ(area_->visibleRows(), 301u);
  KRVNode& last = *system_.roots()[0]->child(299);
  area_->scrollTo(last);
  Dimension height = 0;
  XtVaGetValues(area_->drawingArea(), XmNheight, &height, nullptr);
  int lastTop = treeMetrics(800).margin + 300 * 160;
  EXPECT_GT(area_->scrollTop(), 32767);
  EXPECT_LE(area_->scrollTop(), lastTop);
  EXPECT_GE(area_->scrollTop() + height, lastTop + 160) << "the last row is in view";

  // Closed, the tree fits the view again and the view goes back to its top.
  area_->beginUpdate();
  system_.roots()[0]->setExpanded(false);
  area_->markDirty();
  area_->endUpdate();
  EXPECT_EQ(area_->scrollTop(), 0);
}

}  // namespace
}  // namespace krv
