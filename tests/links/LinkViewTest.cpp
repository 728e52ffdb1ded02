/*
 * Tests buildLinkView, which turns a LinkManager's endpoints and links into indented rows grouped
 * under the documents it is given. Demo builds one fixed model, and rows() draws each row as two
 * spaces per depth level followed by its text, so each expected string shows the tree as it would
 * appear. The tests check the default layout, each LinkFilter and LinkViewOptions field on its
 * own, and the mark put on suspect links.
 */
#include "links/LinkView.h"

#include <gtest/gtest.h>

#include "links/EndpointLineForm.h"

namespace krv {
namespace {

// Records a test failure with the parser's message when the line is rejected.
LinkEndpoint endpoint(const std::string& line) {
  LinkEndpoint e;
  std::string err;
  EXPECT_TRUE(parseEndpoint(line, &e, &err)) << line << ": " << err;
  return e;
}

// The demo's links and one more: two anchors of notes.txt describe and constrain a symbol of
// demo.ssy, the symbol refines a symbol of a file outside the system, and an anchor of notes.txt
// has no link.
struct Demo {
  LinkModel model;
  LinkManager manager{model};
  // Title and path for each document, listed in this order; an endpoint in none of them goes under
  // "unconnected", like Base in lib.ssy.
  std::vector<LinkViewDocument> documents{{"Demo", "/d/demo.ssy"}, {"Notes", "/d/notes.txt"}};
  Demo() {
    auto* symbol = manager.getOrAddEndpoint(endpoint("(SDL, /d/demo.ssy, 10) \"Ctrl block\" 1"));
    auto* ctrl = manager.getOrAddEndpoint(endpoint("(TEXT, /d/notes.txt) \"Ctrl block\" 1"));
    auto* start = manager.getOrAddEndpoint(endpoint("(TEXT, /d/notes.txt) \"Start-up\" 2"));
    // Added with no link, so it shows [0] and is what hideNotLinked removes.
    manager.getOrAddEndpoint(endpoint("(TEXT, /d/notes.txt) \"Spare\" 3"));
    auto* outside = manager.getOrAddEndpoint(endpoint("(SDL, /x/lib.ssy, 4) \"Base\" 4"));
    manager.addLink(ctrl, symbol, "describes", "");
    manager.addLink(start, symbol, "constrains", "Checked in the MSC\nStartup");
    manager.addLink(symbol, outside, "refines", "");
  }
  // Defaults mean no filter and the default options.
  std::string rows(const LinkFilter& filter = {}, const LinkViewOptions& options = {}) {
    std::string out;
    for (const LinkViewRow& r : buildLinkView(manager, documents, filter, options))
      out += std::string(static_cast<size_t>(r.depth) * 2, ' ') + r.text + "\n";
    return out;
  }
};

// Diagram endpoints show as Entity and text endpoints as Endpoint, with files by name only; [n] is
// the cardinality. By default links where the endpoint is from (->) come before links where it is
// to (<-).
TEST(LinkView, DocumentsWithTheirEndpointsAndLinks) {
  Demo d;
  EXPECT_EQ(d.rows(),
            "Demo (demo.ssy)\n"
            "  Entity: \"Ctrl block\" (SDL, demo.ssy) [3]\n"
            "    -> refines: \"Base\" (SDL, lib.ssy)\n"
            "    <- describes: \"Ctrl block\" (TEXT, notes.txt)\n"
            "    <- constrains: \"Start-up\" (TEXT, notes.txt)\n"
            "Notes (notes.txt)\n"
            "  Endpoint: \"Ctrl block\" (TEXT, notes.txt) [1]\n"
            "    -> describes: \"Ctrl block\" (SDL, demo.ssy)\n"
            "  Endpoint: \"Start-up\" (TEXT, notes.txt) [1]\n"
            "    -> constrains: \"Ctrl block\" (SDL, demo.ssy)\n"
            "  Endpoint: \"Spare\" (TEXT, notes.txt) [0]\n"
            "unconnected\n"
            "  Entity: \"Base\" (SDL, lib.ssy) [1]\n"
            "    <- refines: \"Ctrl block\" (SDL, demo.ssy)\n");
}

// Each filter or option against the rows it changes: what must be there and what must not.
TEST(LinkView, FilterAndOptionsChooseTheRows) {
  struct Case {
    const char* what;
    LinkFilter filter;
    LinkViewOptions options;
    std::vector<std::string> present, absent;
  };
  // Each options value changes only the fields set here.
  LinkViewOptions reverse, plain, comment;
  reverse.reverseFirst = true;
  plain.cardinality = false;
  plain.notShownLinks = false;
  comment.comment = true;
  LinkFilter names, documents, types, notLinked;
  names.hiddenNames = {"constrains"};
  documents.hiddenDocuments = {"/d/notes.txt"};
  types.hiddenTypes = {"TEXT"};
  notLinked.hideNotLinked = true;
  // Worked example: hiding "constrains" keeps [3] on the symbol and adds "not shown: (1)"; hiding
  // notes.txt hides both of its links, so (2); hiding the TEXT type leaves Notes out entirely.
  const Case cases[] = {
      {"a hidden name",
       names,
       {},
       {"  Entity: \"Ctrl block\" (SDL, demo.ssy) [3], not shown: (1)\n",
        "  Endpoint: \"Start-up\" (TEXT, notes.txt) [1], not shown: (1)\n"},
       {"constrains"}},
      {"a hidden name, not counted",
       names,
       plain,
       {"  Entity: \"Ctrl block\" (SDL, demo.ssy)\n    -> refines"},
       {"constrains", "not shown", "["}},
      {"a hidden document",
       documents,
       {},
       {"  Entity: \"Ctrl block\" (SDL, demo.ssy) [3], not shown: (2)\n"},
       {"Notes (notes.txt)", "describes", "constrains"}},
      {"a hidden type",
       types,
       {},
       {"Demo (demo.ssy)\n", "not shown: (2)"},
       {"Notes", "Endpoint:", "describes"}},
      {"endpoints without links", notLinked, {}, {"Start-up"}, {"Spare"}},
      {"reverse first",
       {},
       reverse,
       {"    <- constrains: \"Start-up\" (TEXT, notes.txt)\n    -> refines"},
       {}},
      {"comments",
       {},
       comment,
       {"    <- constrains: \"Start-up\" (TEXT, notes.txt) -- Checked in the MSC Startup\n"},
       {}},
  };
  // A new Demo for each case; rows are checked by substring only, so each case names just what it
  // changes.
  for (const Case& c : cases) {
    Demo d;
    std::string rows = d.rows(c.filter, c.options);
    for (const std::string& p : c.present)
      EXPECT_NE(rows.find(p), std::string::npos) << c.what << "\n" << rows;
    for (const std::string& a : c.absent)
      EXPECT_EQ(rows.find(a), std::string::npos) << c.what << "\n" << rows;
  }
}

TEST(LinkView, SuspectLinksAreMarked) {
  Demo d;
  // Both links with an end in notes.txt, describes and constrains, become suspect; refines does
  // not.
  d.manager.documentSaved("/d/notes.txt", linkClockNow());
  std::string rows = d.rows();
  // A suspect link gets "! " before its arrow on both of its ends.
  EXPECT_NE(rows.find("    ! -> describes"), std::string::npos) << rows;
  EXPECT_NE(rows.find("    ! <- describes"), std::string::npos) << rows;
  EXPECT_NE(rows.find("    -> refines"), std::string::npos) << rows;
  // The front link is "describes", the first added; review removes its mark.
  d.manager.review(d.model.links().front().get());
  EXPECT_EQ(d.rows().find("! -> describes"), std::string::npos);
}

}  // namespace
}  // namespace krv
