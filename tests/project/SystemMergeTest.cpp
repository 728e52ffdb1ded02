// The three-way merge of system files and link files by document identity: a table of
// base/ours/theirs cases, and the property that a merge with one side unchanged gives the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/OutputStreams.h"
#include "links/LinkFile.h"
#include "project/compare/LinkMerge.h"
#include "project/compare/MergeCommand.h"
#include "project/compare/SystemCompare.h"
#include "project/compare/SystemMerge.h"

namespace krv {
namespace {

// The base text is built from three pieces so that a case can edit the whole text while its
// expected result is built from kTree alone, which is all that tree() compares.
constexpr const char* kHead = "KRV-SYSTEM-6.3\n[SOURCE-TARGET-DIRECTORY]\nTargetDirectory=target\n";
// Each row is a level followed by fields; the Editor below treats the fields after the second
// number as name, file, display flags, two further values and a quoted dependency-link list, and
// conflict messages name a row by its second number and its name, as in "16 Startup".
constexpr const char* kTree =
    "[DIAGRAMS]\n"
    "0 23 Design %unconnected% 0 0 1 \"\"\n"
    "1 1 Demo demo.ssy 0 0 Demo \"\"\n"
    "2 2 Ctrl ctrl.sbk 0 0 Ctrl \"\"\n"
    "3 5 Controller controller.spr 0 0 Controller \"\"\n"
    "2 2 IO io.sbk 0 0 IO \"\"\n"
    "3 5 Reader reader.spr 0 0 Reader \"\"\n"
    "0 22 Behaviour - 0 0 \"Dynamic views\"\n"
    "1 16 Startup startup.msc 0 0 - \"\"\n";
// The [INDEXOPTIONS] section is where the option cases change NameFirst and FilterTypes.
constexpr const char* kTail = "[INDEXOPTIONS]\nNameFirst=True\nFilterTypes=\n";

std::string base() { return std::string(kHead) + kTree + kTail; }

// Only the first occurrence is replaced, so "2 2 IO" hits the IO row and not a later one. A
// missing `from` is recorded as a failure and the text comes back unchanged, so a mistyped case
// fails instead of quietly merging identical texts.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The merged text together with one tab-separated line per conflict, in the form
// "CONFLICT\tsubject\tours: ...\ttheirs: ...".
struct Merged {
  std::string text;
  std::vector<std::string> conflicts;
};

// A failed merge is recorded with its error message, but the partial result is still returned so
// that the checks that follow also report what came out.
Merged merge(const std::string& b, const std::string& o, const std::string& t) {
  Merged m;
  std::string err;
  EXPECT_TRUE(mergeTexts(b, o, t, &m.text, &m.conflicts, &err)) << err;
  return m;
}

// The [DIAGRAMS] lines of a system text, without the conflict chapter.
std::string tree(const std::string& text) {
  // The chapter ends just before the next "\n[" after its own header; `to + 1 - from` keeps the
  // newline that ends its last row, and a missing later chapter keeps the rest of the text.
  size_t from = text.find("[DIAGRAMS]\n");
  size_t to = text.find("\n[", from + 1);
  std::string t = text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
  // Everything from the conflict chapter's header on is dropped, so that a conflicting merge can
  // still be compared with a plain expected tree.
  size_t marker = t.find("0 23 \"Merge conflicts\"");
  return marker == std::string::npos ? t : t.substr(0, marker);
}

// Each case is merged as (base, ours, theirs) and, when it has no conflicts, also with the two
// sides swapped.
TEST(SystemMerge, TableOfBaseOursTheirs) {
  const std::string b = base();
  const std::string compute = "3 6 Compute compute.spd 0 0 Compute \"\"\n";
  const std::string writer = "3 5 Writer writer.spr 0 0 Writer \"\"\n";
  const std::string startup = "1 16 Startup startup.msc 0 0 - \"\"\n";
  // Example for the selection case: ours sets Demo's flags to 8 and theirs sets IO's to 10. The
  // result keeps 8 on Demo and only 2 on IO, so the 8 bit on IO is dropped while the 2 bit joins;
  // the flags case shows the same bitwise join, where 2 and 4 give 6. Swapping the sides would
  // keep theirs's selection instead, which is why that case is marked not symmetric.
  struct Case {
    const char* what;
    std::string ours, theirs;
    std::string expectedTree;  // empty: the tree of ours
    std::vector<std::string> expectedConflicts;
    std::string expectedOptions = "";  // a line the result must hold
    bool symmetric = true;             // swapping ours and theirs gives the same documents
  } cases[] = {
      {"independent additions in different places",
       replaced(b, "2 2 IO", compute + "2 2 IO"),
       replaced(b, "0 22 Behaviour", writer + "0 22 Behaviour"),
       replaced(replaced(kTree, "2 2 IO", compute + "2 2 IO"), "0 22 Behaviour",
                writer + "0 22 Behaviour"),
       {}},
      {"the same document added by both",
       replaced(b, "2 2 IO", compute + "2 2 IO"),
       replaced(b, "2 2 IO", compute + "2 2 IO"),
       replaced(kTree, "2 2 IO", compute + "2 2 IO"),
       {}},
      {"removal against no change",
       replaced(b, startup, ""),
       replaced(b, "NameFirst=True", "NameFirst=False"),
       replaced(kTree, startup, ""),
       {}},
      {"removal against move: the moved document stays where theirs put it, a conflict",
       replaced(b, startup, ""),
       replaced(replaced(b, startup, ""), "0 22 Behaviour",
                "1 16 Startup startup.msc 0 0 - \"\"\n0 22 Behaviour"),
       replaced(replaced(kTree, startup, ""), "0 22 Behaviour",
                "1 16 Startup startup.msc 0 0 - \"\"\n0 22 Behaviour"),
       {"CONFLICT\t16 Startup: removed on one side, changed on the other\tours: removed\t"
        "theirs: changed (kept)"}},
      {"rename in ours, move in theirs: both",
       replaced(b, "3 5 Reader reader.spr 0 0 Reader", "3 5 Reader2 reader.spr 0 0 Reader"),
       replaced(replaced(b, "3 5 Reader reader.spr 0 0 Reader \"\"\n", ""), "2 2 IO",
                "3 5 Reader reader.spr 0 0 Reader \"\"\n2 2 IO"),
       replaced(replaced(kTree, "3 5 Reader reader.spr 0 0 Reader \"\"\n", ""), "2 2 IO",
                "3 5 Reader2 reader.spr 0 0 Reader \"\"\n2 2 IO"),
       {}},
      {"the same document moved to two places",
       replaced(replaced(b, startup, ""), "2 2 IO", "2 16 Startup startup.msc 0 0 - \"\"\n2 2 IO"),
       replaced(replaced(b, startup, ""), "0 22 Behaviour",
                "1 16 Startup startup.msc 0 0 - \"\"\n0 22 Behaviour"),
       "",
       {"CONFLICT\t16 Startup: moved to two places\tours: under 1 Demo\ttheirs: under 23 Design"}},
      {"removal of a chapter against an addition below it keeps the chapter",
       replaced(replaced(b, startup, ""), "0 22 Behaviour - 0 0 \"Dynamic views\"\n", ""),
       replaced(b, startup, startup + "1 40 Modes modes.ssc 0 0 - \"\"\n"),
       replaced(kTree, startup, "1 40 Modes modes.ssc 0 0 - \"\"\n"),
       {"CONFLICT\t22 Behaviour: removed on one side, while the other changed what is below it\t"
        "ours: removed\ttheirs: kept"}},
      {"display flags combine bit by bit",
       replaced(b, "1 1 Demo demo.ssy 0", "1 1 Demo demo.ssy 2"),
       replaced(b, "1 1 Demo demo.ssy 0", "1 1 Demo demo.ssy 4"),
       replaced(kTree, "1 1 Demo demo.ssy 0", "1 1 Demo demo.ssy 6"),
       {}},
      {"each side selected another document: ours's selection stays",
       replaced(b, "1 1 Demo demo.ssy 0", "1 1 Demo demo.ssy 8"),
       replaced(b, "2 2 IO io.sbk 0", "2 2 IO io.sbk 10"),
       replaced(replaced(kTree, "1 1 Demo demo.ssy 0", "1 1 Demo demo.ssy 8"), "2 2 IO io.sbk 0",
                "2 2 IO io.sbk 2"),
       {},
       "",
       false},
      {"the same option changed the same way",
       replaced(b, "NameFirst=True", "NameFirst=False"),
       replaced(b, "NameFirst=True", "NameFirst=False"),
       "",
       {},
       "NameFirst=False\n"},
      {"different options changed",
       replaced(b, "NameFirst=True", "NameFirst=False"),
       replaced(b, "FilterTypes=", "FilterTypes=Block"),
       "",
       {},
       "NameFirst=False\nFilterTypes=Block\n"},
      {"the same option changed two ways: ours kept, both listed",
       replaced(b, "NameFirst=True", "NameFirst=False"),
       replaced(b, "NameFirst=True", "NameFirst=Maybe"),
       "",
       {"CONFLICT\toption [INDEXOPTIONS] NameFirst: changed two ways\tours: NameFirst=False\t"
        "theirs: NameFirst=Maybe"},
       "NameFirst=False\n"},
      {"a name changed two ways",
       replaced(b, "2 2 Ctrl ctrl.sbk", "2 2 Control ctrl.sbk"),
       replaced(b, "2 2 Ctrl ctrl.sbk", "2 2 Steering ctrl.sbk"),
       replaced(kTree, "2 2 Ctrl ctrl.sbk", "2 2 Control ctrl.sbk"),
       {"CONFLICT\t2 Ctrl: name changed two ways\tours: Control\ttheirs: Steering"}},
      {"dependency links added on both sides join",
       replaced(b, "3 5 Reader reader.spr 0 0 Reader \"\"",
                "3 5 Reader reader.spr 0 0 Reader \"'23 Design/1 Demo/2 Ctrl/'\""),
       replaced(b, "3 5 Reader reader.spr 0 0 Reader \"\"",
                "3 5 Reader reader.spr 0 0 Reader \"'23 Design/1 Demo/'\""),
       replaced(kTree, "3 5 Reader reader.spr 0 0 Reader \"\"",
                "3 5 Reader reader.spr 0 0 Reader \"'23 Design/1 Demo/2 Ctrl/', '23 Design/1 "
                "Demo/'\""),
       {}},
  };
  for (const Case& c : cases) {
    Merged m = merge(b, c.ours, c.theirs);
    // An empty expected tree means the result must have ours's tree, as for the option-only cases.
    EXPECT_EQ(tree(m.text), c.expectedTree.empty() ? tree(c.ours) : c.expectedTree) << c.what;
    EXPECT_EQ(m.conflicts, c.expectedConflicts) << c.what;
    // Options lie outside [DIAGRAMS], so they are checked as a substring of the whole text
    // instead.
    if (!c.expectedOptions.empty()) {
      EXPECT_NE(m.text.find(c.expectedOptions), std::string::npos) << c.what << "\n" << m.text;
    }
    // A conflict is shown in the tree, as a chapter listing both choices.
    bool marker =
        m.text.find("0 23 \"Merge conflicts\" %unconnected% 0 0 0 \"\"\n") != std::string::npos;
    // The chapter must appear exactly when conflicts are reported, never for a clean merge.
    EXPECT_EQ(marker, !c.expectedConflicts.empty()) << c.what;
    // Swapping the sides gives the same documents when nothing conflicts.
    if (c.expectedConflicts.empty() && c.symmetric) {
      // The swapped result is compared with the first one as parsed images with
      // CompareOptions{false}; an empty difference list counts as the same documents.
      Merged swapped = merge(b, c.theirs, c.ours);
      EXPECT_TRUE(compareImages(
                      [&] {
                        SystemImage i;
                        std::string e;
                        (void)parseSystemImage(m.text, &i, &e);
                        return i;
                      }(),
                      [&] {
                        SystemImage i;
                        std::string e;
                        (void)parseSystemImage(swapped.text, &i, &e);
                        return i;
                      }(),
                      CompareOptions{false})
                      .empty())
          << c.what;
    }
  }
}

// The chapter is a level-0 header, then one level-1 row per conflict holding the quoted message,
// then one level-2 row of type 33 for each side's choice.
TEST(SystemMerge, ConflictChapterListsBothChoices) {
  Merged m = merge(base(), replaced(base(), "NameFirst=True", "NameFirst=False"),
                   replaced(base(), "NameFirst=True", "NameFirst=Maybe"));
  EXPECT_NE(m.text.find("0 23 \"Merge conflicts\" %unconnected% 0 0 0 \"\"\n"
                        "1 23 \"option [INDEXOPTIONS] NameFirst: changed two ways\" "
                        "%unconnected% 0 0 0 \"\"\n"
                        "2 33 \"ours: NameFirst=False\" %unconnected% 0 0 \"\" \"\"\n"
                        "2 33 \"theirs: NameFirst=Maybe\" %unconnected% 0 0 \"\" \"\"\n"),
            std::string::npos)
      << m.text;
}

// Endpoints are rows numbered 1 to 3 (4 on ours). Each link is a line "from to \"label\"" followed
// by a line with its quoted comment, and the merge matches these by their endpoints.
TEST(SystemMerge, LinkFilesMergeByEndpointsAndLinks) {
  const std::string b =
      "[ENDPOINTS]\n1 (SDL, demo.ssy, \"symbol 10\") \"Ctrl block\" 1\n"
      "2 (TEXT, notes.txt) \"Ctrl block\" 1\n3 (TEXT, notes.txt) \"Start-up\" 2\n"
      "[LINKS]\n2 1 \"describes\"\n\"\"\n3 1 \"constrains\"\n\"first\"\n";
  // Ours adds an endpoint and a link to it; theirs drops "describes" and edits a comment.
  std::string o = replaced(b, "[LINKS]\n", "4 (MSC, startup.msc, obj) \"Start\" 5\n[LINKS]\n") +
                  "4 1 \"shows\"\n\"\"\n";
  // Theirs drops link 2→1 and changes the comment of 3→1 from "first" to "second".
  std::string t = replaced(replaced(b, "2 1 \"describes\"\n\"\"\n", ""), "\"first\"", "\"second\"");
  Merged m = merge(b, o, t);
  EXPECT_EQ(m.conflicts, std::vector<std::string>{});
  // Ours's new endpoint comes after the existing ones and its new link comes after the surviving
  // one. Theirs's removal and comment edit are both applied, with no conflict.
  EXPECT_EQ(m.text,
            "[ENDPOINTS]\n1 (SDL, demo.ssy, \"symbol 10\") \"Ctrl block\" 1\n"
            "2 (TEXT, notes.txt) \"Ctrl block\" 1\n3 (TEXT, notes.txt) \"Start-up\" 2\n"
            "4 (MSC, startup.msc, obj) \"Start\" 5\n[LINKS]\n3 1 \"constrains\"\n\"second\"\n"
            "4 1 \"shows\"\n\"\"\n");

  // The same comment edited differently on each side gives one conflict, and ours's text is the
  // one that stays.
  Merged twoWays =
      merge(b, replaced(b, "\"first\"", "\"ours\""), replaced(b, "\"first\"", "\"theirs\""));
  ASSERT_EQ(twoWays.conflicts.size(), 1u);
  EXPECT_NE(twoWays.text.find("\"ours\""), std::string::npos);
}

// Random edits of the base, made on its image and written out.
class Editor {
 public:
  // A fixed seed makes every run produce the same sequence of edits.
  explicit Editor(unsigned seed) : random_(seed) {}

  // The text is parsed into an image, given one to four random edits, and written back out.
  std::string edit(const std::string& text) {
    SystemImage image;
    std::string err;
    EXPECT_TRUE(parseSystemImage(text, &image, &err));
    int count = pick(1, 4);
    for (int k = 0; k < count; ++k) editOnce(image);
    return writeSystemImage(image);
  }

 private:
  // Both ends are inclusive, so pick(0, 1) returns 0 or 1.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  // The end of the subtree of document i (one past its last descendant).
  static size_t subtreeEnd(const SystemImage& image, size_t i) {
    // Example on kTree: Demo sits at index 1 with level 1; rows 2 to 5 have levels 2, 3, 2 and 3,
    // and Behaviour at index 6 has level 0, so the result is 6.
    size_t e = i + 1;
    while (e < image.documents.size() && image.documents[e].level > image.documents[i].level) ++e;
    return e;
  }

  // Parent indices are rebuilt from levels alone. The stack holds the index of the nearest row at
  // each depth, and resizing it to the row's level keeps only that row's ancestors. Example:
  // Startup (level 1) after Behaviour (index 6, level 0) gets parent 6. Levels are expected to
  // rise by at most one from row to row.
  static void relink(SystemImage& image) {
    std::vector<int> stack;
    for (size_t i = 0; i < image.documents.size(); ++i) {
      DocumentEntry& d = image.documents[i];
      stack.resize(static_cast<size_t>(d.level));
      d.parent = stack.empty() ? -1 : stack.back();
      stack.push_back(static_cast<int>(i));
    }
  }

  // Every branch checks for an empty list or a missing field before touching docs[i], because i is
  // 0 even when there are no documents.
  void editOnce(SystemImage& image) {
    auto& docs = image.documents;
    size_t i = docs.empty() ? 0 : static_cast<size_t>(pick(0, static_cast<int>(docs.size()) - 1));
    // The values 0 to 8 pick nine kinds of edit; 8 falls to the default branch.
    switch (pick(0, 8)) {
      case 0: {  // add a document below i, or as a new root
        std::string n = "N" + std::to_string(next_++);
        DocumentEntry d;
        // One time in four, and always on an empty list, the new document becomes a root;
        // otherwise it becomes a child of i.
        int level = docs.empty() || pick(0, 3) == 0 ? 0 : docs[i].level + 1;
        // Roots go after the last tree, and children go at the end of i's subtree, which makes
        // them i's last child.
        size_t at = docs.empty() ? 0 : (level == 0 ? docs.size() : subtreeEnd(image, i));
        d.level = level;
        // The first field is 5 or 33, followed by the name, a file made from the name, two zero
        // fields, the name again and an empty link list.
        d.fields = {std::to_string(pick(0, 1) ? 5 : 33), n, n + ".f", "0", "0", n, "\"\""};
        docs.insert(docs.begin() + static_cast<long>(at), d);
        break;
      }
      // The whole subtree goes, so no row is left with a level deeper than its new predecessor
      // allows.
      case 1:  // remove i with its subtree
        if (!docs.empty())
          docs.erase(docs.begin() + static_cast<long>(i),
                     docs.begin() + static_cast<long>(subtreeEnd(image, i)));
        break;
      case 2: {  // move the subtree of i below another document or to the top
        // With fewer than two documents there is nowhere else to move.
        if (docs.size() < 2) break;
        // The subtree is copied first and then erased; subtreeEnd is computed on the unchanged
        // list both times, so both ranges are the same.
        std::vector<DocumentEntry> moved(docs.begin() + static_cast<long>(i),
                                         docs.begin() + static_cast<long>(subtreeEnd(image, i)));
        docs.erase(docs.begin() + static_cast<long>(i),
                   docs.begin() + static_cast<long>(subtreeEnd(image, i)));
        int shift;
        size_t at;
        // One time in four, or when the moved subtree was everything, it goes to the top level,
        // either first or last.
        if (docs.empty() || pick(0, 3) == 0) {
          at = docs.empty() ? 0 : static_cast<size_t>(pick(0, 1)) * docs.size();
          if (at != 0 && at != docs.size()) at = docs.size();
          // at the top: before the first root or after the last tree
          shift = -moved[0].level;
        } else {
          size_t p = static_cast<size_t>(pick(0, static_cast<int>(docs.size()) - 1));
          // Inserting right after p makes the subtree p's first child, and inserting at the end of
          // p's subtree makes it p's last child.
          at = pick(0, 1) ? p + 1 : subtreeEnd(image, p);
          // Example: a subtree whose root is at level 3 moved below a level-0 row gets a shift of
          // -2, so every moved row keeps its depth relative to that root.
          shift = docs[p].level + 1 - moved[0].level;
        }
        for (DocumentEntry& d : moved) d.level += shift;
        docs.insert(docs.begin() + static_cast<long>(at), moved.begin(), moved.end());
        break;
      }
      case 3:  // rename
        if (!docs.empty()) docs[i].fields[1] = "R" + std::to_string(next_++);
        break;
      // Only rows whose third field has the file role get a new file name.
      case 4:  // reconnect
        if (!docs.empty() && docs[i].role(2) == FieldRole::kFile)
          docs[i].fields[2] = "f" + std::to_string(next_++) + ".x";
        break;
      case 5:  // collapse or hide
        // The flags become 0, 2, 4 or 6, the bits the flags case combines.
        if (!docs.empty()) docs[i].fields[3] = std::to_string(pick(0, 1) * 2 + pick(0, 1) * 4);
        break;
      case 6: {  // an option value, a new key or a key taken away
        // Any section can be picked, including ones added by earlier edits.
        Section& s = image.sections[static_cast<size_t>(
            pick(0, static_cast<int>(image.sections.size()) - 1))];
        int what = pick(0, 2);
        if (what == 0 && !s.lines.empty())
          s.lines[0].value = "v" + std::to_string(next_++);
        else if (what == 1)
          s.lines.push_back({"K" + std::to_string(next_++), "x", true});
        else if (!s.lines.empty())
          s.lines.pop_back();
        break;
      }
      case 7:  // a dependency link
        // This applies only where the seventh field has the link role and is present; its list is
        // replaced by a single new entry.
        if (!docs.empty() && docs[i].role(6) == FieldRole::kLinks0 && docs[i].fields.size() > 6)
          docs[i].fields[6] = joinLinkList({"'23 Design/" + std::to_string(next_++) + "/'"});
        break;
      default:  // a new section
        // Each new section holds one key, A=1.
        image.sections.push_back(Section{"[S" + std::to_string(next_++) + "]", {{"A", "1", true}}});
        break;
    }
    // Parents are rebuilt after every edit, because inserts and erases shift the indices they
    // point to.
    relink(image);
  }

  std::mt19937 random_;
  // A running counter keeps every generated name, file, value and key different from all earlier
  // ones.
  int next_ = 0;
};

TEST(SystemMerge, OneSideUnchangedGivesTheOther) {
  // Written once through the image, so that the base is in the form the edits are written in.
  SystemImage baseImage;
  std::string err;
  ASSERT_TRUE(parseSystemImage(base(), &baseImage, &err));
  // Comparing texts exactly relies on the base having the same layout the writer gives to the
  // edited texts.
  const std::string b = writeSystemImage(baseImage);
  Editor editor(27);
  // Each run edits the original base again, but the editor's random state and counter carry on
  // from run to run.
  for (int run = 0; run < 200; ++run) {
    std::string x = editor.edit(b);
    // The edited text is placed on each side in turn; both results must equal it exactly and have
    // no conflicts.
    Merged ours = merge(b, x, b);
    Merged theirs = merge(b, b, x);
    ASSERT_EQ(ours.text, x) << "merge(B, X, B), run " << run;
    ASSERT_EQ(theirs.text, x) << "merge(B, B, X), run " << run;
    EXPECT_EQ(ours.conflicts, std::vector<std::string>{});
    EXPECT_EQ(theirs.conflicts, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace krv
