// Where the tree display puts rows, boxes, icons, texts and lines, computed without a display:
// the same layout the window paints and a printer draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../bench/SystemFileGenerator.h"
#include "model/ModelTestUtil.h"
#include "model/SystemFileReader.h"
#include "project/TreeLayout.h"

namespace krv {
namespace {

// Six pixels a character, 13 pixels tall: a row is 20 pixels at scale 100 as with the X font.
class FixedFont final : public TextMetrics {
 public:
  int width(std::string_view text) const override { return 6 * static_cast<int>(text.size()); }
  int ascent() const override { return 10; }
  int descent() const override { return 3; }
};

// Reader is associated with Controller and depends on Writer: each link gets a row after
// Reader's while Reader is open. Notes is a second root, so a second section.
constexpr const char* kSystem =
    "KRV-SYSTEM-6.3\n[DIAGRAMS]\n"
    "0 1 Demo demo.ssy 0 0 Demo \"\"\n"
    "1 5 Controller controller.spr 0 0 Controller \"\"\n"
    "1 5 Reader reader.spr 0 0 Reader \"'1 Demo/5 Controller/'\" \"'1 Demo/5 Writer/'\"\n"
    "1 5 Writer writer.spr 0 0 Writer \"\"\n"
    "0 22 Notes - 0 0 \"\"\n";

class TreeLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KWStringOutputStream log;
    std::string messages;
    ASSERT_EQ(readSystemFile(kSystem, system_, true, log, &messages), SystemReadStatus::kRead)
        << log.str();
    for (const auto& root : system_.roots()) root->attachDisplay(&display_);
  }
  void TearDown() override {
    for (const auto& root : system_.roots()) root->attachDisplay(nullptr);
  }
  // Lays the system out with one section per root in the view's representation.
  void layOut(int scale = 100) {
    std::vector<TreeSection> sections;
    int representation = view_.TreeRepresentation;
    for (const auto& root : system_.roots())
      sections.push_back({root.get(), representation, representation == 2 ? 20 : 10});
    // The layout points into the rows, so they live as long as the layout is looked at.
    rows_ = std::make_unique<MeasuredRowCache>(view_, font_);
    layout_.layout(sections, view_, treeMetrics(scale), font_, std::ref(*rows_));
  }
  KRVNode& reader() { return *system_.roots()[0]->child(1); }
  const PlacedRow& row(int i) { return layout_.rows().at(static_cast<size_t>(i)); }

  KRVSystem system_;
  test::RecordingDisplay display_;
  ViewOptions view_;
  FixedFont font_;
  std::unique_ptr<MeasuredRowCache> rows_;
  TreeLayout layout_;
};

// A system read a few lines at a time into a display, as the window opens a large one: after
// every slice, adding the rows read since the last layout gives what placing them all gives.
TEST(TreeLayoutGrowing, AddingTheRowsReadSincePlacesWhatALayoutOfAllPlaces) {
  // The generated system has nodes of every kind, most of them closed; the other one is open
  // everywhere, so that most of its rows are shown, at depths going up and down.
  std::string open = "KRV-SYSTEM-6.3\n[DIAGRAMS]\n";
  int level = 0;
  for (int i = 0; i < 600; ++i) {
    level = i % 97 == 0 ? 0 : std::clamp(level + (i * 7 % 5) - 2 + (level == 0), 1, 9);
    const std::string name = "Block" + std::to_string(i);
    open += std::to_string(level) + (level == 0 ? " 1 " : " 5 ") + name + " " + name + ".ssy 0 0 " +
            name + " \"\"\n";
  }
  const std::string generated = krv::bench::generateSystemFile(700, 3);
  struct Case {
    const std::string* text;
    int representation;
    size_t linesPerSlice;
  };
  const Case cases[] = {
      {&generated, 0, 1}, {&generated, 2, 9}, {&open, 2, 1}, {&open, 0, 7}, {&open, 2, 64}};
  for (const Case& c : cases) {
    const std::string& text = *c.text;
    SCOPED_TRACE((c.text == &open ? "open " : "generated ") + std::to_string(c.representation) +
                 " by " + std::to_string(c.linesPerSlice));
    KRVSystem system;
    test::RecordingDisplay display;
    system.setRootDisplayFactory([&display](KRVNode&) { return &display; });
    ViewOptions view;
    view.TreeRepresentation = c.representation;
    view.ShowSeparators = true;
    FixedFont font;
    MeasuredRowCache rows(view, font);
    TreeLayout grown, whole;
    KWStringOutputStream log;
    SystemFileReading reading(text, system, log);
    ASSERT_TRUE(reading.start());
    int slices = 0;
    // The last slice resolves the link lists, which adds rows anywhere: the window places
    // every row after it.
    while (!reading.readSome(c.linesPerSlice)) {
      ++slices;
      std::vector<TreeSection> sections;
      for (const auto& root : system.roots())
        sections.push_back({root.get(), c.representation, c.representation == 2 ? 20 : 10});
      grown.extend(sections, view, treeMetrics(100), font, std::ref(rows));
      whole.layout(sections, view, treeMetrics(100), font, std::ref(rows));
      ASSERT_EQ(grown.rows().size(), whole.rows().size()) << "slice " << slices;
      for (size_t i = 0; i < whole.rows().size(); ++i) {
        const PlacedRow& g = grown.rows()[i];
        const PlacedRow& w = whole.rows()[i];
        ASSERT_TRUE(g.node == w.node && g.owner == w.owner && g.depth == w.depth && g.y == w.y &&
                    g.boxX == w.boxX && g.hasBox == w.hasBox && g.labelX == w.labelX &&
                    g.drawsLines == w.drawsLines)
            << "slice " << slices << " row " << i << " " << w.node->name();
      }
      ASSERT_EQ(grown.fileColumn(), whole.fileColumn()) << "slice " << slices;
      ASSERT_EQ(grown.contentWidth(), whole.contentWidth()) << "slice " << slices;
      ASSERT_EQ(grown.contentHeight(), whole.contentHeight()) << "slice " << slices;
      ASSERT_EQ(grown.sectionStarts(), whole.sectionStarts()) << "slice " << slices;
      ASSERT_EQ(grown.separators().size(), whole.separators().size()) << "slice " << slices;
    }
    EXPECT_GT(slices, 5);
    EXPECT_GT(whole.sectionStarts().size(), 2u) << "several roots came during the read";
    if (c.text == &open) {
      EXPECT_GT(whole.rows().size(), 400u);
    }

    // Every row built again with longer labels, in the same places: taking the new rows gives
    // the columns a layout of all gives.
    std::vector<TreeSection> sections;
    for (const auto& root : system.roots())
      sections.push_back({root.get(), c.representation, c.representation == 2 ? 20 : 10});
    grown.layout(sections, view, treeMetrics(100), font, std::ref(rows));
    ViewOptions typed = view;
    typed.ShowTypeName = true;
    MeasuredRowCache typedRows(typed, font);
    ASSERT_TRUE(grown.refresh(typed, font, std::ref(typedRows)));
    whole.layout(sections, typed, treeMetrics(100), font, std::ref(typedRows));
    ASSERT_EQ(grown.rows().size(), whole.rows().size());
    for (size_t i = 0; i < whole.rows().size(); ++i) {
      const PlacedRow& g = grown.rows()[i];
      const PlacedRow& w = whole.rows()[i];
      ASSERT_EQ(g.statusX, w.statusX) << "row " << i;
      ASSERT_EQ(g.measured->content.label, w.measured->content.label) << "row " << i;
    }
    EXPECT_EQ(grown.fileColumn(), whole.fileColumn());
    EXPECT_EQ(grown.contentWidth(), whole.contentWidth());
    for (const auto& root : system.roots()) root->attachDisplay(nullptr);
  }
}

TEST_F(TreeLayoutTest, RowsFollowTheirIndentationPerRepresentation) {
  struct Expected {
    const char* name;  // empty for a link row, which hangs from Reader
    int depth, y, listBox, treeBox;
  } expected[] = {
      {"Demo", 0, 6, 6, 6},    {"Controller", 1, 26, 16, 26}, {"Reader", 1, 46, 16, 26},
      {"", 2, 66, 26, 46},     {"", 2, 86, 26, 46},           {"Writer", 1, 106, 16, 26},
      {"Notes", 0, 126, 6, 6},
  };
  for (int representation : {0, 2}) {
    view_.TreeRepresentation = representation;
    layOut();
    ASSERT_EQ(layout_.rows().size(), std::size(expected));
    EXPECT_EQ(layout_.rowHeight(), 20);
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
      const Expected& e = expected[i];
      const PlacedRow& p = row(i);
      SCOPED_TRACE(std::to_string(representation) + " row " + std::to_string(i));
      if (*e.name) {
        EXPECT_EQ(p.node->name(), e.name);
        EXPECT_EQ(p.owner, nullptr);
      } else {
        EXPECT_EQ(p.node->kind(), NodeKind::kLink);
        EXPECT_EQ(p.owner, &reader());
      }
      EXPECT_EQ(p.depth, e.depth);
      EXPECT_EQ(p.y, e.y);
      int box = representation == 2 ? e.treeBox : e.listBox;
      EXPECT_EQ(p.boxX, box);
      EXPECT_EQ(p.iconX, box + 9 + 4);
      EXPECT_EQ(p.labelX, box + 9 + 4 + 16 + 4);
      EXPECT_EQ(p.statusX, p.labelX + 6 * static_cast<int>(p.measured->content.label.size()));
      EXPECT_EQ(p.boxY, p.y + 5);
      EXPECT_EQ(p.iconY, p.y + 2);
      EXPECT_EQ(p.baseline, p.y + 13);
      EXPECT_EQ(p.drawsLines, representation == 2);
    }
    // Boxes on the rows that open something: Demo, and Reader through its link rows alone.
    std::vector<bool> boxes;
    for (const PlacedRow& p : layout_.rows()) boxes.push_back(p.hasBox);
    EXPECT_EQ(boxes, (std::vector<bool>{true, false, true, false, false, false, false}));
  }
  EXPECT_EQ(layout_.contentHeight(), 7 * 20 + 2 * 6);
  int widest = 0, widestFile = 0;
  for (const PlacedRow& p : layout_.rows()) {
    widest = std::max(widest, p.statusX + p.measured->statusWidth);
    widestFile = std::max(widestFile, p.measured->fileWidth);
  }
  EXPECT_GT(widestFile, 0) << "file names are shown by default";
  EXPECT_EQ(layout_.fileColumn(), widest + 40);
  EXPECT_EQ(layout_.contentWidth(), layout_.fileColumn() + widestFile + 6);

  // Closed, Reader's link rows go and Writer moves up; the box shows the plus.
  reader().setExpanded(false);
  layOut();
  ASSERT_EQ(layout_.rows().size(), 5u);
  EXPECT_EQ(row(3).node->name(), "Writer");
  EXPECT_EQ(row(3).y, 66);
  EXPECT_TRUE(layout_.box(row(2)).plus);
}

TEST_F(TreeLayoutTest, RowsBuiltAgainInPlaceTakeTheirColumnsAndLinkRowsTheirLabels) {
  layOut();
  // Type names on: every label is longer, the link rows' too, and nothing moves up or down.
  view_.ShowTypeName = true;
  MeasuredRowCache typed(view_, font_);
  ASSERT_TRUE(layout_.refresh(view_, font_, std::ref(typed)));
  TreeLayout whole;
  std::vector<TreeSection> sections;
  for (const auto& root : system_.roots()) sections.push_back({root.get(), 0, 10});
  whole.layout(sections, view_, treeMetrics(100), font_, std::ref(typed));
  ASSERT_EQ(layout_.rows().size(), whole.rows().size());
  for (size_t i = 0; i < whole.rows().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layout_.rows()[i].measured->content.label, whole.rows()[i].measured->content.label);
    EXPECT_EQ(layout_.rows()[i].statusX, whole.rows()[i].statusX);
  }
  EXPECT_EQ(layout_.fileColumn(), whole.fileColumn());
  EXPECT_EQ(layout_.contentWidth(), whole.contentWidth());
}

TEST_F(TreeLayoutTest, TreeLinesJoinSiblingsAndHangLinkRowsFromTheirDocument) {
  view_.TreeRepresentation = 2;
  view_.ShowDashed = true;
  layOut();
  using L = LineSegment;
  std::vector<std::vector<LineSegment>> expected = {
      {},
      {L{10, 26, 10, 46, true}, L{10, 36, 25, 36, true}},
      {L{10, 46, 10, 66, true}, L{10, 56, 25, 56, true}},
      // The first link row: another link row follows under Reader, and Writer under Demo.
      {L{30, 66, 30, 86, true}, L{30, 76, 45, 76, true}, L{10, 66, 10, 86, true}},
      {L{30, 86, 30, 96, true}, L{30, 96, 45, 96, true}, L{10, 86, 10, 106, true}},
      {L{10, 106, 10, 116, true}, L{10, 116, 25, 116, true}},
      {},
  };
  ASSERT_EQ(layout_.rows().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    std::vector<LineSegment> lines;
    layout_.rowLines(static_cast<int>(i), &lines);
    EXPECT_EQ(lines, expected[i]) << "row " << i;
  }
  EXPECT_EQ((L{10, 26, 10, 46, true}).dashStart(), 26) << "upright lines dash from their top";
  EXPECT_EQ((L{10, 36, 25, 36, true}).dashStart(), 10);

  view_.ShowDashed = false;
  view_.TreeRepresentation = 0;
  layOut();
  for (size_t i = 0; i < layout_.rows().size(); ++i) {
    std::vector<LineSegment> lines;
    layout_.rowLines(static_cast<int>(i), &lines);
    EXPECT_TRUE(lines.empty()) << "a list draws no lines, row " << i;
  }
}

TEST_F(TreeLayoutTest, SeparatorsAboveEveryLaterSection) {
  view_.ShowSeparators = true;
  view_.ShowDashed = false;
  layOut();
  EXPECT_EQ(layout_.sectionStarts(), std::vector<int>{6});
  ASSERT_EQ(layout_.separators().size(), 1u);
  EXPECT_EQ(layout_.separators()[0].row, 6);
  EXPECT_EQ(layout_.separators()[0].y, 126);
  EXPECT_FALSE(layout_.separators()[0].dashed);

  view_.ShowSeparators = false;
  layOut();
  EXPECT_EQ(layout_.sectionStarts(), std::vector<int>{6});
  EXPECT_TRUE(layout_.separators().empty());

  // Without Demo's rows, Notes is the first section shown: nothing above it.
  view_.ShowSeparators = true;
  system_.roots()[0]->setShown(false);
  layOut();
  ASSERT_EQ(layout_.rows().size(), 1u);
  EXPECT_TRUE(layout_.sectionStarts().empty());
  EXPECT_TRUE(layout_.separators().empty());
}

TEST_F(TreeLayoutTest, HitsTellTheBoxTheIconAndTheLabelApart) {
  view_.TreeRepresentation = 2;
  layOut();
  const int labelEnd = row(2).statusX + row(2).measured->statusWidth;
  struct Case {
    int x;
    long y;
    int row;
    RowPart part;
  } cases[] = {
      {26, 46, 2, RowPart::kBox},  // Reader's box, over the whole row height
      {34, 65, 2, RowPart::kBox},
      {35, 50, 2, RowPart::kRow},  // the gap after the box
      {39, 50, 2, RowPart::kIcon},
      {54, 50, 2, RowPart::kIcon},
      {59, 50, 2, RowPart::kLabel},
      {labelEnd - 1, 50, 2, RowPart::kLabel},
      {labelEnd, 50, 2, RowPart::kRow},
      {26, 30, 1, RowPart::kRow},  // Controller opens nothing: no box
      {46, 70, 3, RowPart::kRow},  // nor does a link row
      {0, 145, 6, RowPart::kRow},
      {26, 5, -1, RowPart::kNone},  // the margin above the rows
      {26, 146, -1, RowPart::kNone},
  };
  for (const Case& c : cases) {
    RowHit hit = layout_.hitAt(c.x, c.y);
    EXPECT_EQ(hit.row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(hit.part, c.part) << c.x << "," << c.y;
  }
  EXPECT_EQ(layout_.indexOf(&reader()), 2);
  EXPECT_EQ(layout_.indexOf(nullptr), -1);

  RowBox box = layout_.box(row(2));
  EXPECT_EQ(box.x, 26);
  EXPECT_EQ(box.y, 51);
  EXPECT_EQ(box.size, 9);
  EXPECT_TRUE(box.strokes);
  EXPECT_EQ(box.minus, (LineSegment{28, 55, 32, 55, false}));
  EXPECT_FALSE(box.plus) << "Reader is open";
  EXPECT_EQ(box.upright, (LineSegment{30, 53, 30, 57, false}));
}

TEST_F(TreeLayoutTest, ScaleTwoHundredDoublesEverySize) {
  view_.TreeRepresentation = 2;
  view_.ShowDashed = false;
  layOut(200);
  EXPECT_EQ(layout_.rowHeight(), 40);
  EXPECT_EQ(layout_.contentHeight(), 7 * 40 + 2 * 12);
  const PlacedRow& controller = row(1);
  EXPECT_EQ(controller.y, 52);
  EXPECT_EQ(controller.boxX, 52);
  EXPECT_EQ(controller.boxY, 63);
  EXPECT_EQ(controller.iconX, 78);
  EXPECT_EQ(controller.iconY, 56);
  EXPECT_EQ(controller.labelX, 118);
  EXPECT_EQ(controller.baseline, 75);
  TreeLayout::Rect marker = layout_.readOnlyMarker(controller);
  EXPECT_EQ(marker.width, 14);
  EXPECT_EQ(marker.height, 18);
  EXPECT_EQ(marker.x, 78 + 32 - 14 + 4) << "past the icon's right edge by the scaled 2";
  EXPECT_EQ(marker.y, 56 + 32 - 18 + 1);
  std::vector<LineSegment> lines;
  layout_.rowLines(1, &lines);
  EXPECT_EQ(lines, (std::vector<LineSegment>{{21, 52, 21, 92, false}, {21, 72, 51, 72, false}}));
  RowBox box = layout_.box(row(0));
  EXPECT_EQ(box.size, 18);
  EXPECT_EQ(box.minus, (LineSegment{12 + 4, 23 + 9, 12 + 18 - 1 - 4, 23 + 9, false}));
  EXPECT_EQ(layout_.hitAt(118, 52 + 39).part, RowPart::kLabel);
  EXPECT_EQ(layout_.hitAt(118, 52 + 40).row, 2);
}

// The file names stay where they are when the widest row goes, until the display starts afresh
// (a system opened, a new scale).
TEST_F(TreeLayoutTest, FileColumnKeepsTheWidestRowSinceItWasForgotten) {
  layOut();
  const int open = layout_.fileColumn();
  reader().setExpanded(false);
  TreeLayout fresh;
  MeasuredRowCache rows(view_, font_);
  std::vector<TreeSection> sections;
  for (const auto& root : system_.roots()) sections.push_back({root.get(), 0, 10});
  fresh.layout(sections, view_, treeMetrics(100), font_, std::ref(rows));
  ASSERT_LT(fresh.fileColumn(), open) << "the link rows were the widest";
  layOut();
  EXPECT_EQ(layout_.fileColumn(), open) << "the file names jumped left";
  layout_.forgetWidest();
  layOut();
  EXPECT_EQ(layout_.fileColumn(), fresh.fileColumn());
  reader().setExpanded(true);
  layOut();
  EXPECT_EQ(layout_.fileColumn(), open) << "a wider row still moves them right";
}

}  // namespace
}  // namespace krv
