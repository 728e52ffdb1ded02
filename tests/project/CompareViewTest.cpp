// The rows of the compare window: both trees, each row marked by what changed about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/compare/CompareView.h"

namespace krv {
namespace {

constexpr const char* kOld =
    "KRV-SYSTEM-6.3\n[DIAGRAMS]\n"
    "0 23 Design %unconnected% 0 0 1 \"\"\n"
    "1 2 Ctrl ctrl.sbk 0 0 Ctrl \"\"\n"
    "2 5 Controller controller.spr 0 0 Controller \"\"\n"
    "1 2 IO io.sbk 0 0 IO \"\"\n"
    "2 5 Reader reader.spr 0 0 Reader \"\"\n"
    "1 16 Startup startup.msc 0 0 - \"\"\n"
    "[INDEXOPTIONS]\nNameFirst=True\n";
// Reader moved to Ctrl, IO collapsed, Startup gone, Modes new, an option changed.
constexpr const char* kNew =
    "KRV-SYSTEM-6.3\n[DIAGRAMS]\n"
    "0 23 Design %unconnected% 0 0 1 \"\"\n"
    "1 2 Ctrl ctrl.sbk 0 0 Ctrl \"\"\n"
    "2 5 Controller controller.spr 0 0 Controller \"\"\n"
    "2 5 Reader reader.spr 0 0 Reader \"\"\n"
    "1 2 IO io.sbk 2 0 IO \"\"\n"
    "1 40 Modes modes.ssc 0 0 - \"\"\n"
    "[INDEXOPTIONS]\nNameFirst=False\n";

ComparedSystem system(const std::string& text) {
  ComparedSystem s;
  std::string err;
  EXPECT_TRUE(parseSystemImage(text, &s.image, &err)) << err;
  return s;
}

std::vector<std::string> texts(const std::vector<CompareRow>& rows) {
  std::vector<std::string> out;
  for (const CompareRow& r : rows) out.push_back(rowText(r));
  return out;
}

TEST(CompareView, MarksBothTreesAgainstEachOther) {
  CompareView view = buildCompareView(system(kOld), system(kNew), nullptr, true);
  EXPECT_EQ(texts(view.left), (std::vector<std::string>{
                                  "  Area Design", "     Block Ctrl", "        Process Controller",
                                  "*    Block IO", ">       Process Reader", "-    MSC Startup"}));
  EXPECT_EQ(texts(view.right),
            (std::vector<std::string>{"  Area Design", "     Block Ctrl",
                                      "        Process Controller", ">       Process Reader",
                                      "*    Block IO", "+    State Chart Modes"}));
  EXPECT_EQ(view.otherChanges,
            std::vector<std::string>{"option\t[INDEXOPTIONS]\tNameFirst\tTrue\tFalse"});

  CompareView notMoved = buildCompareView(system(kOld), system(kNew), nullptr, false);
  EXPECT_EQ(rowText(notMoved.right[3]), "        Process Reader");
}

TEST(CompareView, WithAnOriginalEachSideShowsItsOwnChanges) {
  // Left only collapsed IO; right is the new system. Against the original, the left tree shows
  // only its own change, and what right removed is listed, having no row.
  std::string left = kOld;
  left.replace(left.find("1 2 IO io.sbk 0"), 15, "1 2 IO io.sbk 2");
  ComparedSystem original = system(kOld);
  CompareView view = buildCompareView(system(left), system(kNew), &original, true);
  std::vector<std::string> marks;
  for (const CompareRow& r : view.left)
    if (r.mark != RowMark::kSame) marks.push_back(r.label);
  EXPECT_EQ(marks, std::vector<std::string>{"Block IO"});
  EXPECT_EQ(view.otherChanges,
            (std::vector<std::string>{"right\tremoved\t16\tStartup\tstartup.msc\t23 Design",
                                      "right\toption\t[INDEXOPTIONS]\tNameFirst\tTrue\tFalse"}));
}

}  // namespace
}  // namespace krv
