// How the tree display draws, decided without a display: the sizes at a scale, the font for a
// scale, zooming, and the read-only marker of documents.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/NodeOperations.h"
#include "model/SystemFileReader.h"
#include "project/MainCommands.h"
#include "project/ProjectTestUtil.h"
#include "project/TreeMetrics.h"
#include "project/TreeRows.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

// The scale is a percentage clamped to the range 20 to 800, as the 5 and 5000 rows show. Example:
// at 150 the box becomes 14 (9 × 1.5 = 13.5) and the font becomes 20 (13 × 1.5 = 19.5). At scale
// 20 the row height is 14 rather than a fifth of 20, because the font passed in is still 13
// pixels.
TEST(TreeMetrics, SizesFollowTheScaleAndScale100DrawsAsBefore) {
  struct Case {
    int scale;
    int margin, box, icon, indentation, fontPixels;
    int rowHeight;  // with a 13-pixel font
  } cases[] = {
      {100, 6, 9, 16, 20, 13, 20},
      {200, 12, 18, 32, 40, 26, 40},
      {150, 9, 14, 24, 30, 20, 30},
      {20, 1, 2, 3, 4, 3, 14},
      {5, 1, 2, 3, 4, 3, 14},  // taken as 20
      {800, 48, 72, 128, 160, 104, 160},
      {5000, 48, 72, 128, 160, 104, 160},  // taken as 800
  };
  for (const Case& c : cases) {
    TreeMetrics m = treeMetrics(c.scale);
    EXPECT_EQ(m.margin, c.margin) << c.scale;
    EXPECT_EQ(m.boxSize, c.box) << c.scale;
    EXPECT_EQ(m.iconSize, c.icon) << c.scale;
    EXPECT_EQ(m.indentation(20), c.indentation) << c.scale;
    EXPECT_EQ(m.fontPixels, c.fontPixels) << c.scale;
    EXPECT_EQ(m.rowHeight(13), c.rowHeight) << c.scale;
  }
  // Lines stay the thin line of the server until they are drawn twice as large.
  EXPECT_EQ(treeMetrics(100).lineWidth, 0);
  // At 400, four times the normal size, the line width becomes 4.
  EXPECT_EQ(treeMetrics(400).lineWidth, 4);
}

// What a server with the base fonts lists, with and without a scalable font.
const std::vector<std::string> kBaseFonts = {
    "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1",
    "-misc-fixed-medium-r-normal--6-60-75-75-c-40-iso8859-1",
    "-misc-fixed-medium-r-normal--10-100-75-75-c-60-iso8859-1",
    "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso8859-1",
    "-sony-fixed-medium-r-normal--24-170-100-100-c-120-iso8859-1",
    "-misc-fixed-medium-r-normal--13-120-75-75-c-80-iso8859-1",
    "-misc-fixed-medium-r-normal--9-90-75-75-c-60-iso8859-1",
    "not a font name",
    "-misc-fixed-medium-r-normal--x-1-75-75-c-60-iso8859-1",
    "-misc-fixed-medium-r-normal--16-1-75-75-c-60",
};

// A bitmap name is chosen by the pixel size nearest the one asked for, and the result keeps the
// family, weight and pixel size with the other fields as wildcards. Example: 26 gives 24 and 11
// gives 10. The malformed entries in kBaseFonts are skipped. With scalable names present, 104 is
// too far from 24 and takes the regular scalable font at 104 pixels, keeping its "m" spacing,
// while 26 still takes the bitmap 24.
TEST(TreeMetrics, FontIsTheNearestBitmapOrAScalableOneWhenNoneIsNear) {
  std::vector<std::string> withScalable = kBaseFonts;
  withScalable.push_back("-urw-nimbus mono l-bold-r-normal--0-0-0-0-m-0-iso8859-1");
  withScalable.push_back("-urw-nimbus mono l-regular-r-normal--0-0-0-0-m-0-iso8859-1");
  struct Case {
    const std::vector<std::string>* fonts;
    int pixels;
    const char* expected;
  } cases[] = {
      {&kBaseFonts, 13, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1"},
      {&kBaseFonts, 26, "-sony-fixed-medium-r-normal--24-*-*-*-*-*-iso8859-1"},
      {&kBaseFonts, 104, "-sony-fixed-medium-r-normal--24-*-*-*-*-*-iso8859-1"},
      {&kBaseFonts, 3, "-misc-fixed-medium-r-normal--6-*-*-*-*-*-iso8859-1"},
      {&kBaseFonts, 11, "-misc-fixed-medium-r-normal--10-*-*-*-*-*-iso8859-1"},
      {&withScalable, 13, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1"},
      {&withScalable, 26, "-sony-fixed-medium-r-normal--24-*-*-*-*-*-iso8859-1"},
      {&withScalable, 104, "-urw-nimbus mono l-regular-r-normal--104-*-*-*-m-*-iso8859-1"},
  };
  for (const Case& c : cases) {
    auto got = chooseFont(*c.fonts, c.pixels);
    ASSERT_TRUE(got) << c.pixels;
    EXPECT_EQ(*got, c.expected) << c.pixels;
  }
  // 9 and 13 lie as far from 11: the smaller keeps the text inside its row.
  std::vector<std::string> ties = {"-a-b-medium-r-normal--9-90-75-75-c-60-iso8859-1",
                                   "-a-b-medium-r-normal--13-120-75-75-c-70-iso8859-1"};
  // The result is an optional, compared here directly with the expected name.
  EXPECT_EQ(chooseFont(ties, 11), "-a-b-medium-r-normal--9-*-*-*-*-*-iso8859-1");
  std::vector<std::string> none = {"fixed", "-a-b-c-d-e--0-12-75-75-c-0-iso8859-1"};
  // "fixed" has no fields, and the second name has pixel size 0 but a nonzero point size.
  EXPECT_FALSE(chooseFont(none, 13)) << "an alias and a half-scalable name are no candidates";
}

// Zooming moves to the next step on a ladder rather than multiplying: 110 out gives 100, not 88.
// Results never pass 20 or 800, and a scale outside that range, such as 5 or 5000, first lands on
// the ladder.
TEST(Zoom, StepsBetweenTheEnds) {
  struct Case {
    int scale;
    bool in;
    int expected;
  } cases[] = {
      {100, true, 125}, {100, false, 80}, {110, true, 125}, {110, false, 100}, {790, true, 800},
      {800, true, 800}, {21, false, 20},  {20, false, 20},  {5, true, 25},     {5000, false, 600},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zoomedScale(c.scale, c.in), c.expected) << c.scale << (c.in ? " in" : " out");
}

TEST(Zoom, ChangesTheSystemLikeEveryViewChange) {
  CurrentSystem current;
  CommandRegistry commands;
  // The callback passed here does nothing.
  installMainCommands(commands, current, [] {});
  test::ScriptedUserInterface ui;
  const CommandContext context{ui};
  ViewOptions& view = current.options().view;
  ASSERT_FALSE(current.isModified());
  view.Scale = 800;
  // At 800 zoomIn is insensitive, and running it returns false without changing the scale or
  // marking the system modified.
  EXPECT_FALSE(commands.sensitive("zoomIn", context));
  EXPECT_FALSE(commands.run("zoomIn", context));
  EXPECT_EQ(view.Scale, 800);
  EXPECT_FALSE(current.isModified()) << "nothing changed";
  EXPECT_TRUE(commands.run("zoomOut", context));
  EXPECT_EQ(view.Scale, 600);
  EXPECT_TRUE(current.isModified());
  // The scripted interface counts one "view" request, the redraw at the new scale.
  EXPECT_EQ(ui.count("view"), 1) << "the tree is drawn at the new scale";
  EXPECT_TRUE(commands.sensitive("zoomIn", context));

  current.setModified(false);
  // showPages also marks the system modified, like every other view change; an unknown command
  // does not.
  EXPECT_TRUE(commands.run("showPages", context));
  EXPECT_TRUE(current.isModified());
  current.setModified(false);
  EXPECT_FALSE(commands.run("noSuchCommand", context));
  EXPECT_FALSE(current.isModified());

  view.Scale = 20;
  EXPECT_FALSE(commands.sensitive("zoomOut", context));
}

// A document with no children but a link opens and closes when its link has a row.
TEST(LinkRows, ADocumentWithOnlyLinksOpensWhenItsLinkRowsShow) {
  KRVSystem system;
  KWStringOutputStream log;
  std::string messages;
  ASSERT_EQ(readSystemFile("KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 Demo demo.ssy 0 0 Demo \"\"\n"
                           "1 5 Reader reader.spr 0 0 Reader \"\"\n"
                           "1 5 Writer writer.spr 0 0 Writer \"\"\n",
                           system, true, log, &messages),
            SystemReadStatus::kRead)
      << messages;
  KRVNode& demo = *system.roots()[0];
  auto& reader = *asFileNode(demo.child(0));
  // Reader has no showable children, so whether it opens depends only on its links.
  ASSERT_FALSE(hasShowableChild(reader));
  struct Case {
    int direction;  // 1: "Depending on"
    bool links, dependencies, opens;
  } cases[] = {
      {1, true, true, true},  {1, true, false, false}, {1, false, true, false},
      {0, true, false, true}, {0, false, true, false},
  };
  // The table shows that direction 1 opens only when both links and dependencies are shown, while
  // direction 0 opens whenever links are shown.
  for (const Case& c : cases) {
    // Both directions are cleared before each case, so links from earlier cases do not build up.
    removeLinks(reader, 0);
    removeLinks(reader, 1);
    addLink(reader, c.direction, *demo.child(1));
    ViewOptions view;
    view.ShowLinks = c.links;
    view.ShowDependencies = c.dependencies;
    EXPECT_EQ(opensRows(reader, view), c.opens)
        << c.direction << " " << c.links << " " << c.dependencies;
  }
  EXPECT_TRUE(opensRows(demo, ViewOptions())) << "a parent opens on its children";
}

// The absolute paths are the exact strings the probe sees. The last row, of type 1005, has fields
// of another shape and no file.
constexpr const char* kDocuments =
    "KRV-SYSTEM-6.3\n[DIAGRAMS]\n"
    "0 23 Design %unconnected% 0 0 1 \"\"\n"
    "1 5 Locked /x/locked.spr 0 0 Locked \"\"\n"
    "1 5 Open /x/open.spr 0 0 Open \"\"\n"
    "1 5 Gone /x/gone.spr 0 0 Gone \"\"\n"
    "1 5 Broken /x/broken.spr 0 0 Broken \"\"\n"
    "1 1005 Worker \"first\" \"second\" 0\n";

TEST(PermissionMarker, OnlyExistingFilesTheUserMayNotWrite) {
  KRVSystem system;
  KWStringOutputStream log;
  std::string messages;
  ASSERT_EQ(readSystemFile(kDocuments, system, true, log, &messages), SystemReadStatus::kRead)
      << messages;
  KRVNode& design = *system.roots()[0];
  // Broken already carries a file error, so its row does not need the marker.
  asFileNode(design.child(3))->setFileError("Permission denied");
  std::vector<std::string> asked;
  // The probe records each path it is asked about, so the test can check which rows reach the file
  // system.
  FileAccessProbe probe = [&asked](const std::string& path) {
    asked.push_back(path);
    if (path == "/x/locked.spr" || path == "/x/broken.spr") return FileAccess::kReadOnly;
    return path == "/x/open.spr" ? FileAccess::kWritable : FileAccess::kMissing;
  };
  ViewOptions on;
  ViewOptions off;
  off.ShowPermissions = false;
  struct Case {
    const KRVNode* node;
    const ViewOptions* view;
    bool marked;
  } cases[] = {
      {&design, &on, false},           // no file
      {design.child(0), &on, true},    // Locked
      {design.child(0), &off, false},  // the switch is off
      {design.child(1), &on, false},   // Open: writable
      {design.child(2), &on, false},   // Gone: missing
      {design.child(3), &on, false},   // Broken: its status tells already
      {design.child(4), &on, false},   // an instance has no file
  };
  for (const Case& c : cases)
    EXPECT_EQ(showsReadOnlyMarker(*c.node, *c.view, probe), c.marked) << c.node->name();
  // Locked is probed once, because with the switch off the probe is never called, and Design,
  // Broken and Worker are never probed at all.
  EXPECT_EQ(asked, (std::vector<std::string>{"/x/locked.spr", "/x/open.spr", "/x/gone.spr"}))
      << "the file system is asked only for rows that could carry the marker";
}

TEST(PermissionMarker, ProbeAsksTheFileSystem) {
  test::ScratchDir dir;
  std::string file = dir.path + "/doc.spr";
  test::writeText(file, "x");
  EXPECT_EQ(probeFileAccess(file), FileAccess::kWritable);
  EXPECT_EQ(probeFileAccess(dir.path + "/missing.spr"), FileAccess::kMissing);
  // An empty path reports as missing.
  EXPECT_EQ(probeFileAccess(""), FileAccess::kMissing);
  // With mode 0444 nobody has write permission, so only the superuser still sees the file as
  // writable.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // The superuser may write every file, so only other users see it read-only.
  EXPECT_EQ(probeFileAccess(file),
            ::geteuid() == 0 ? FileAccess::kWritable : FileAccess::kReadOnly);
}

}  // namespace
}  // namespace krv
