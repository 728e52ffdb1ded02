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

// Reader depends on Controller: the link is no tree child of Reader, yet it gets a row of its own
// right after Reader's while Reader is open and dependencies are shown.
constexpr const char* kSystem =
    "KRV-SYSTEM-6.3\n[DIAGRAMS]\n"
    "0 1 Demo demo.ssy 0 0 Demo \"\"\n"
    "1 5 Controller controller.spr 0 0 Controller \"\"\n"
    "1 5 Reader reader.spr 0 0 Reader \"'1 Demo/5 Controller/'\"\n";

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
    int status = 0;
    area_->setAttachOnAdd(false);
    ASSERT_TRUE(readSystemFile(kSystem, system_, true, log, &messages, &status)) << log.str();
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
  EXPECT_EQ(area_->visibleRows(), 4u) << "Demo, Controller, Reader and Reader's link";

  view_.ShowDependencies = false;
  area_->viewChanged();
  EXPECT_EQ(area_->visibleRows(), 3u);

  view_.ShowDependencies = true;
  area_->viewChanged();
  EXPECT_EQ(area_->visibleRows(), 4u);

  area_->beginUpdate();
  reader().setExpanded(false);
  area_->markDirty();
  area_->endUpdate();
  EXPECT_EQ(area_->visibleRows(), 3u) << "a closed document hides its links";
}

}  // namespace
}  // namespace krv
