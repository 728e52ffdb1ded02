/*
 * Tests LinkManager over its own LinkModel: when two endpoints count as one, how links add to and
 * take from cardinality, indexes that follow changes made to the model directly, deleting and
 * replacing endpoints, suspect marking after document saves, and the link text read by
 * parseLinkList. Endpoints are written in their line form and parsed fresh for each call, so every
 * lookup goes through the manager's endpoint comparison and not through a held pointer. The
 * Fixture connects the manager's hooks to plain containers, so a test can check which counts were
 * announced, which endpoints were reported as new and which file a buffer number resolves to.
 */
#include "links/LinkManager.h"

#include <gtest/gtest.h>

#include <map>

#include "links/EndpointLineForm.h"
#include "links/LinkFile.h"
#include "links/LinkText.h"

namespace krv {
namespace {

// Reports a test failure with the parser's message when the line is rejected, but returns the
// endpoint anyway, so a bad line also makes the checks that use it fail.
LinkEndpoint endpoint(const std::string& line) {
  LinkEndpoint e;
  std::string err;
  EXPECT_TRUE(parseEndpoint(line, &e, &err)) << line << ": " << err;
  return e;
}

// A manager over its own model that records what it announces.
struct Fixture {
  // Declared before manager, because manager is initialised from it and members are built in
  // declaration order.
  LinkModel model;
  LinkManager manager{model};
  std::map<std::string, int> announced;  // endpoint line form -> last cardinality announced
  // Line forms in the order endpointAdded fired; the identity table checks its size to see that an
  // endpoint already present is not reported again.
  std::vector<std::string> added;
  // Buffer number to file path, read by the bufferFile hook; a buffer missing from this map has no
  // file, and its endpoint keeps its buffer, as buffer 9 shows below.
  std::map<int, std::string> bufferFiles;

  // Each hook captures this, so announcements land in this Fixture's own maps.
  Fixture() {
    manager.hooks().cardinalityChanged = [this](const LinkEndpoint& e, int n) {
      announced[formatEndpoint(e)] = n;
    };
    manager.hooks().endpointAdded = [this](const LinkEndpoint& e) {
      added.push_back(formatEndpoint(e));
    };
    // nullopt is the answer for a buffer whose document has no file.
    manager.hooks().bufferFile = [this](int buffer) -> std::optional<std::string> {
      auto it = bufferFiles.find(buffer);
      if (it == bufferFiles.end()) return std::nullopt;
      return it->second;
    };
  }
  // Both ends go through getOrAddEndpoint, so an end equal to a stored endpoint reuses it, while
  // the link itself is always added, even next to an identical one; the comment is left empty.
  Link* link(const std::string& from, const std::string& to, const std::string& name) {
    return manager.addLink(manager.getOrAddEndpoint(endpoint(from)),
                           manager.getOrAddEndpoint(endpoint(to)), name, "");
  }
  // An endpoint the manager has never seen counts 0.
  int cardinality(const std::string& line) { return manager.cardinality(endpoint(line)); }
};

// A diagram endpoint with a quoted object reference; kNote is a text endpoint whose final 1 is its
// anchor.
const std::string kStart = "(SDL, /d/demo.ssy, \"symbol 10\") \"Start\" 1";
const std::string kNote = "(TEXT, /d/notes.txt) \"Ctrl block\" 1";

// Identical links are separate entries: each adds 1 to both ends, so both reach 2, and deleting
// one brings both back to 1.
TEST(LinkManager, TheSameLinkTwiceCountsTwiceAndOneDeleteTakesOneAway) {
  Fixture f;
  f.link(kNote, kStart, "describes");
  f.link(kNote, kStart, "describes");
  EXPECT_EQ(f.model.endpoints().size(), 2u);
  EXPECT_EQ(f.model.links().size(), 2u);
  EXPECT_EQ(f.cardinality(kNote), 2);
  EXPECT_EQ(f.cardinality(kStart), 2);
  EXPECT_EQ(f.announced[formatEndpoint(endpoint(kStart))], 2);

  // findLink returns the earlier of the two equal links, the model's front; counts() then gives
  // kNote 1 as from (out) and kStart 1 as to (in).
  Link* first = f.manager.findLink(endpoint(kNote), endpoint(kStart), "describes");
  ASSERT_EQ(first, f.model.links().front().get());
  f.manager.deleteLink(first);
  EXPECT_EQ(f.cardinality(kNote), 1);
  EXPECT_EQ(f.cardinality(kStart), 1);
  EXPECT_EQ(f.announced[formatEndpoint(endpoint(kStart))], 1);
  EXPECT_EQ(f.manager.counts(f.manager.findEndpoint(endpoint(kNote))).out, 1);
  EXPECT_EQ(f.manager.counts(f.manager.findEndpoint(endpoint(kStart))).in, 1);
  // Another name, or the endpoints the other way round, is another link.
  EXPECT_EQ(f.manager.findLink(endpoint(kNote), endpoint(kStart), "Describes"), nullptr);
  EXPECT_EQ(f.manager.findLink(endpoint(kStart), endpoint(kNote), "describes"), nullptr);
}

// Which endpoints are one: the table gives two endpoints and whether they are.
TEST(LinkManager, EndpointsAreOneByTypePlaceAndAnchor) {
  // Each pair is checked three ways: sameLinkEndpoint on its own, then findEndpoint and
  // getOrAddEndpoint in a manager holding only a, so the manager's lookup must agree with the
  // comparison.
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      // The identifier of a diagram endpoint is not compared ...
      {"(SDL, /d/a.ssy, 12) \"Start\" 3", "(SDL, /d/a.ssy, 12) \"Start\" 9", true},
      {"(SDL, /d/a.ssy, 12) \"Start\" 3", "(SDL, /d/a.ssy, 12) \"Begin\" 3", true},
      {"(SDL, /d/a.ssy, 12) \"Start\" 3", "(SDL, /d/a.ssy, 13) \"Start\" 3", false},
      {"(SDL, /d/a.ssy, 12) \"Start\" 3", "(MSC, /d/a.ssy, 12) \"Start\" 3", false},
      {"(SDL, /d/a.ssy, 12) \"Start\" 3", "(SDL, /d/b.ssy, 12) \"Start\" 3", false},
      {"(SDL, /d/a.ssy, Sym) \"Start\" 3", "(SDL, /d/a.ssy, sym) \"Start\" 3", false},
      // ... but in a text document it is the anchor, the only thing telling two marks apart.
      {"(TEXT, /d/n.txt) \"see\" 1", "(TEXT, /d/n.txt) \"see\" 1", true},
      {"(TEXT, /d/n.txt) \"see\" 1", "(TEXT, /d/n.txt) \"see\" 2", false},
      // Editor buffers: the same buffer, or failing that the same text.
      {"(SDL, -b 7, 12) \"Start\" 3", "(SDL, -b 7, 12) \"Begin\" 3", true},
      {"(SDL, -b 7, 12) \"Start\" 3", "(SDL, -b 8, 12) \"Start\" 4", true},
      {"(SDL, -b 7, 12) \"Start\" 3", "(SDL, -b 8, 12) \"Begin\" 3", false},
      // A buffer endpoint is not one with a file endpoint of the same text.
      {"(SDL, -b 7, 12) \"Start\" 3", "(SDL, /d/a.ssy, 12) \"Start\" 3", false},
      // The stand-in file of an unsaved document is a buffer place.
      {"(SDL, %unconnected%, 12) \"Start\" 3", "(SDL, /d/a.ssy, 12) \"Start\" 3", false},
  };
  // Example: "-b 7 ... Start 3" against "-b 8 ... Start 4" differ in buffer but share the text, so
  // they are one: one endpoint in the model and one endpointAdded.
  for (const Case& c : cases) {
    EXPECT_EQ(sameLinkEndpoint(endpoint(c.a), endpoint(c.b)), c.same) << c.a << " | " << c.b;
    // A new Fixture for each case, so endpoints from earlier cases cannot match.
    Fixture f;
    LinkEndpoint* a = f.manager.getOrAddEndpoint(endpoint(c.a));
    EXPECT_EQ(f.manager.findEndpoint(endpoint(c.b)) == a, c.same) << c.a << " | " << c.b;
    // When b is not the same endpoint, this adds a second endpoint and fires endpointAdded again,
    // which is why the sizes below are 2.
    EXPECT_EQ(f.manager.getOrAddEndpoint(endpoint(c.b)) == a, c.same) << c.a << " | " << c.b;
    EXPECT_EQ(f.model.endpoints().size(), c.same ? 1u : 2u);
    EXPECT_EQ(f.added.size(), c.same ? 1u : 2u) << "each new endpoint is told once";
  }
}

// Buffer 7 has a file, so the stored endpoint becomes a connected file endpoint: file set and
// bufferId -1.
TEST(LinkManager, ABufferEndpointOfASavedDocumentTakesItsFile) {
  Fixture f;
  f.bufferFiles[7] = "/d/ctrl.sbk";
  f.link("(SDL, -b 7, 12) \"Start\" 3", kNote, "implements");
  const LinkEndpoint& from = *f.model.links().front()->from;
  EXPECT_TRUE(from.connected);
  EXPECT_EQ(from.file, "/d/ctrl.sbk");
  EXPECT_EQ(from.bufferId, -1);
  // Asked for by its file or by its buffer, it is the same endpoint.
  EXPECT_EQ(f.cardinality("(SDL, /d/ctrl.sbk, 12) \"Start\" 3"), 1);
  EXPECT_EQ(f.cardinality("(SDL, -b 7, 12) \"Start\" 3"), 0) << "the query names a buffer place";
  // A buffer whose document has no file keeps its buffer.
  f.link("(SDL, -b 9, 12) \"Stop\" 4", kNote, "implements");
  EXPECT_EQ(f.model.links().back()->from->bufferId, 9);
  EXPECT_FALSE(endpointInFile(*f.model.links().back()->from));
}

TEST(LinkManager, UnknownEndpointsHaveNoLinksAndNamesAreListedOnce) {
  Fixture f;
  EXPECT_EQ(f.cardinality(kStart), 0);
  EXPECT_TRUE(f.manager.linksOf(endpoint(kStart)).empty());
  const std::string other = "(SDL, /d/demo.ssy, \"symbol 11\") \"Stop\" 2";
  f.link(kNote, kStart, "describes");
  f.link(kNote, other, "constrains");
  f.link(other, kStart, "describes");
  // linkNames gives each name once, in the order first used; the second "describes" adds nothing.
  EXPECT_EQ(f.manager.linkNames(), (std::vector<std::string>{"describes", "constrains"}));
  // The links of an endpoint, in model order, each once (a link to itself too).
  f.link(kStart, kStart, "refines");
  std::vector<std::string> names;
  for (Link* l : f.manager.linksOf(endpoint(kStart))) names.push_back(l->name);
  EXPECT_EQ(names, (std::vector<std::string>{"describes", "describes", "refines"}));
  EXPECT_EQ(f.cardinality(kStart), 4);
  // Deleting leaves the names used so far.
  while (!f.model.links().empty()) f.manager.deleteLink(f.model.links().back().get());
  EXPECT_EQ(f.cardinality(kStart), 0);
  EXPECT_EQ(f.manager.linkNames().size(), 3u);
}

// The indexes follow a model that was filled or replaced behind the manager's back.
TEST(LinkManager, AModelReadFromAFileIsCountedAsRead) {
  // The stale link is added first to show that the read replaces it rather than adding to it.
  Fixture f;
  f.link(kNote, kStart, "stale");
  EXPECT_EQ(f.cardinality(kStart), 1);
  KWStringOutputStream log;
  std::string err;
  // readLinkFile fills the model directly; its relative names are resolved against /d from
  // EndpointPaths, so they match kStart and kNote. Links 2->1 and 3->1 give kStart 2, kNote 1 and
  // the "x" anchor 1.
  ASSERT_TRUE(
      readLinkFile("[ENDPOINTS]\n1 (SDL, demo.ssy, \"symbol 10\") \"Start\" 1\n"
                   "2 (TEXT, notes.txt) \"Ctrl block\" 1\n3 (TEXT, notes.txt) \"x\" 2\n"
                   "[LINKS]\n2 1 \"describes\"\n\"\"\n3 1 \"constrains\"\n\"\"\n",
                   false, f.model, EndpointPaths{"/d", false}, "f.sli", log, &err))
      << err;
  EXPECT_EQ(f.cardinality(kStart), 2);
  EXPECT_EQ(f.cardinality(kNote), 1);
  EXPECT_EQ(f.cardinality("(TEXT, /d/notes.txt) \"x\" 2"), 1);
  EXPECT_EQ(f.manager.findLink(endpoint(kNote), endpoint(kStart), "stale"), nullptr);
  ASSERT_NE(f.manager.findLink(endpoint(kNote), endpoint(kStart), "describes"), nullptr);
  // Emptying the model directly also brings the manager's counts to 0.
  f.model.clearContents();
  EXPECT_EQ(f.cardinality(kStart), 0);
}

TEST(LinkManager, DeletingAndReplacingEndpointsMovesTheirLinks) {
  Fixture f;
  const std::string other = "(SDL, /d/demo.ssy, \"symbol 11\") \"Stop\" 2";
  f.link(kNote, kStart, "describes");
  f.link(kStart, other, "precedes");
  // Cleared so that only what this delete announces is checked.
  f.announced.clear();
  // The endpoint named as left out is not announced: its editor is deleting it.
  f.manager.deleteLink(f.model.links().front().get(), f.manager.findEndpoint(endpoint(kNote)));
  EXPECT_EQ(f.announced.count(formatEndpoint(endpoint(kNote))), 0u);
  EXPECT_EQ(f.announced[formatEndpoint(endpoint(kStart))], 1);

  f.link(kNote, kStart, "describes");
  // kStart's links move to kNote and kStart is gone: "describes" becomes kNote to kNote (counted
  // 2) and "precedes" leaves from kNote (1), so 3.
  f.manager.replaceEndpoint(f.manager.findEndpoint(endpoint(kStart)),
                            f.manager.getOrAddEndpoint(endpoint(kNote)), true);
  EXPECT_EQ(f.manager.findEndpoint(endpoint(kStart)), nullptr);
  EXPECT_EQ(f.cardinality(kNote), 3) << "the self link counts out and in";
  EXPECT_EQ(f.cardinality(other), 1);

  // Deleting an endpoint takes its links with it; both remaining links touch kNote, so the model
  // empties and other's 0 is announced.
  f.manager.deleteEndpoint(f.manager.findEndpoint(endpoint(kNote)));
  EXPECT_TRUE(f.model.links().empty());
  EXPECT_EQ(f.cardinality(other), 0);
  EXPECT_EQ(f.announced[formatEndpoint(endpoint(other))], 0);
}

// reviewed is a clock value: a save stamped before it marks nothing, and a save at linkClockNow()
// marks each link with an end in that file suspect and returns those newly marked. b's ends lie in
// other files. review clears the mark, and a save from before the new reviewed time does not set
// it again.
TEST(LinkManager, ASaveAfterTheLinkMakesItSuspectUntilReviewed) {
  Fixture f;
  Link* a = f.link(kNote, kStart, "describes");
  Link* b = f.link("(SDL, /d/io.sbk, 4) \"Read\" 1", "(TEXT, /d/other.txt) \"x\" 1", "reads");
  EXPECT_TRUE(f.manager.documentSaved("/d/notes.txt", a->reviewed - 1).empty())
      << "a save from before the link";
  EXPECT_EQ(f.manager.documentSaved("/d/notes.txt", linkClockNow()), std::vector<Link*>{a});
  EXPECT_TRUE(a->suspect);
  EXPECT_FALSE(b->suspect);
  EXPECT_TRUE(f.manager.documentSaved("/d/notes.txt", linkClockNow()).empty()) << "already";
  f.manager.review(a);
  EXPECT_FALSE(a->suspect);
  EXPECT_TRUE(f.manager.documentSaved("/d/notes.txt", a->reviewed - 1).empty());
}

// Link texts as the requests carry them, alone and in a counted list.
TEST(LinkText, ReadsWhatItWritesAndRefusesBrokenTexts) {
  // A file with a space, an object reference with parentheses and a text with an escaped quote and
  // a parenthesis, so formatLinkText must quote and the parser must undo it.
  LinkEndpoint from = endpoint("(SDL, \"/d/a b.ssy\", \"sym (1)\") \"St\\\"art)\" 3");
  LinkEndpoint to = endpoint("(TEXT, -b 7) \"see\" 1");
  // Each endpoint in parentheses, then the quoted name and the quoted comment, whose newline is
  // kept as is.
  const std::string text = formatLinkText(from, to, "imple ments", "two\nlines");
  EXPECT_EQ(text,
            "((SDL, \"/d/a b.ssy\", \"sym (1)\") \"St\\\"art)\" 3) ((TEXT, -b 7) \"see\" 1) "
            "\"imple ments\" \"two\nlines\"");
  std::vector<LinkText> links;
  std::string err;
  // A list is a count followed by that many link texts; extra spaces between them are accepted.
  ASSERT_TRUE(parseLinkList("2 " + text + "  " + text, &links, &err)) << err;
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(formatEndpoint(links[1].from), formatEndpoint(from));
  EXPECT_EQ(formatEndpoint(links[1].to), formatEndpoint(to));
  EXPECT_EQ(links[1].name, "imple ments");
  EXPECT_EQ(links[1].comment, "two\nlines");

  // Each broken list must fail with exactly this message, which names the 1-based link. "2" with
  // one link fails at link 2's from endpoint; "0" leaves a whole link unread; an unclosed quote in
  // the from endpoint makes it fail to parse.
  struct Case {
    std::string list;
    std::string err;
  } bad[] = {
      {"", "missing link count"},
      {"x " + text, "missing link count"},
      {"2 " + text, "link 2: missing from endpoint"},
      {"0 " + text, "text after the last link"},
      {"1 ((SDL, a.ssy) \"x\" 1) \"n\" \"c\"", "link 1: missing to endpoint"},
      {"1 ((SDL, a.ssy) \"x\" 1) ((SDL, b.ssy) \"y\" 2) n \"c\"", "link 1: missing quoted name"},
      {"1 ((SDL, a.ssy) \"x\" 1) ((SDL, b.ssy) \"y\" 2) \"n\"", "link 1: missing quoted comment"},
      {"1 ((SDL, a.ssy) \"x\" 1) ((SDL, b.ssy) \"y\" 2) \"n\" \"c",
       "link 1: missing quoted comment"},
      {"1 ((SDL, a.ssy) \"x 1) ((SDL, b.ssy) \"y\" 2) \"n\" \"c\"",
       "link 1: missing from endpoint"},
  };
  for (const Case& c : bad) {
    EXPECT_FALSE(parseLinkList(c.list, &links, &err)) << c.list;
    EXPECT_EQ(err, c.err) << c.list;
  }
}

}  // namespace
}  // namespace krv
