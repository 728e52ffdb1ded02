// The diagram readers through their programming interface: the symbol tree of a page, header
// and unit texts, document order, headings, failures, the directory scan with a filter and the
// endpoint reading of each document family.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ReaderFixture.h"
#include "diagram/DiagramFileScanner.h"
#include "diagram/DiagramGenerator.h"
#include "diagram/DiagramHeading.h"
#include "diagram/DocumentOrderReader.h"
#include "diagram/ExtendedHeadingReader.h"
#include "diagram/LinkEndpointListReader.h"
#include "diagram/PageSymbolReader.h"
#include "diagram/ReferenceSymbols.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

// Each open() call writes its description to a new file under the scratch directory, then opens
// that file into object_ and fills name_, type_ and version_. Tests that loop over cases call
// open() many times, and each call gets a fresh path.
class ReadersTest : public ::testing::Test {
 protected:
  // Builds a description (fixture name or inline text) and opens it for reading.
  void open(const std::string& description, bool inlineText = false) {
    // The path comes from the pre-incremented count_, so the first call in a test writes d1, the
    // next d2, and so on.
    path_ = (dir_ / ("d" + std::to_string(++count_))).string();
    std::string err;
    // With inlineText set, the description is the fixture text itself. Otherwise it is a file
    // name, resolved under tests/diagram/fixtures by fixturePath.
    std::string text = inlineText ? description : readText(fixturePath(description));
    // A fatal ASSERT inside this void helper returns only from open(), not from the test. The
    // caller keeps running against whatever object_ holds.
    ASSERT_TRUE(buildDiagram(text, path_, &err)) << err;
    // The type_ read here is what later tests pass to readHeaderTexts, readReferenceSymbols and
    // readPageOrder.
    ASSERT_TRUE(object_.openForReading(path_, &name_, &type_, &version_, &err)) << err;
  }

  // scratch_ must be declared before dir_, because members are initialized in declaration order
  // and dir_ is built from scratch_.path.
  ScratchDir scratch_;
  fs::path dir_{scratch_.path};
  std::string path_, name_;
  int type_ = 0, version_ = 0, count_ = 0;
  SDLObject object_;
};

// Reads the page named "Interaction" from the block21 fixture into a tree under a page root node.
// It also reads the page-level values into PageInformation.
TEST_F(ReadersTest, SymbolTreeOfAPage) {
  open("block21.diagram");
  SDLSymbolNode root(kSymbolPageRoot, 0, false);
  PageInformation info;
  PageSymbolReader reader(object_, &root, &info);
  // missing starts true, so the EXPECT_FALSE below proves that readPage clears it on success.
  bool missing = true;
  std::string err;
  ASSERT_TRUE(reader.readPage("Interaction", &missing, &err)) << err;
  EXPECT_FALSE(missing);
  EXPECT_EQ(info.text, "Interaction");
  ASSERT_TRUE(info.value7.has_value());
  EXPECT_EQ(*info.value7, std::make_pair(2100, 4610));
  EXPECT_EQ(info.value40, 1);

  std::vector<int> kinds;
  for (const auto& child : root.children()) kinds.push_back(child->kind());
  // This is the expected kind of each top-level symbol in reader order. Index 7 is the kind 9
  // entry used for the referenceOnly and graphical checks.
  EXPECT_EQ(kinds, (std::vector<int>{2, 40, 36, 45, 3, 2, 57, 9, 14}));
  const auto& symbols = root.children();
  // The first text counts, whether in the symbol or in a text node of kind 26 or 56.
  EXPECT_EQ(symbols[0]->text(), "B1(2): BT");
  EXPECT_EQ(symbols[1]->text(), "P1(1, 3): PT");
  EXPECT_EQ(symbols[2]->text(), "virtual exported Proc1");
  EXPECT_TRUE(symbols[2]->children().empty());  // text nodes make no node of their own
  // A text node's position belongs to the enclosing symbol.
  ASSERT_EQ(symbols[1]->drawingAttributes().size(), 1u);
  EXPECT_EQ(symbols[1]->drawingAttributes()[0].tag, 54);
  EXPECT_TRUE(symbols[1]->referenceOnly());  // attribute 17
  EXPECT_TRUE(symbols[7]->referenceOnly());  // kind 9 always
  EXPECT_FALSE(symbols[0]->referenceOnly());
  // graphical separates the kind 9 entry (true) from the kind 2 block symbol (false).
  EXPECT_TRUE(symbols[7]->graphical());
  EXPECT_FALSE(symbols[0]->graphical());
  EXPECT_EQ(symbols[0]->parent(), &root);

  // An unknown page name makes readPage return false with missing set. That is how a caller tells
  // an absent page from one that failed to read.
  EXPECT_FALSE(reader.readPage("Nowhere", &missing, &err));
  EXPECT_TRUE(missing);
}

// Both readers append to the same ReaderMessages, which stays empty when the header texts and the
// USE clause parse.
TEST_F(ReadersTest, HeaderTextsAndUseClause) {
  open("block21.diagram");
  std::vector<std::string> texts, packages;
  ReaderMessages messages;
  ASSERT_TRUE(readHeaderTexts(object_, type_, &texts, &messages));
  EXPECT_EQ(texts, (std::vector<std::string>{"/*#INCLUDE 'ctrl.h' */", "/*#CODE 'ctrl.c' */"}));
  ASSERT_TRUE(readPackageUseClause(object_, &packages, &messages));
  EXPECT_EQ(packages, (std::vector<std::string>{"Signals", "Timers"}));
  EXPECT_TRUE(messages.empty());

  // ExtendedHeadingReader writes into the header it was given. For this fixture value70 is 4 and
  // value77 is left unset.
  ExtendedHeading header;
  ExtendedHeadingReader reader(object_, &header);
  std::string err;
  ASSERT_TRUE(reader.readHeaderText(&err)) << err;
  EXPECT_EQ(header.value70, 4);
  EXPECT_FALSE(header.value77.has_value());
}

// A type 11 file whose only component is UnitText. Its "use ;" text does not parse, and there is
// no page order component at all.
TEST_F(ReadersTest, UseClauseAndPageOrderFailures) {
  open(
      "@file U 11 21\n"
      "@tree 9 UnitText\n"
      "node 56 id=1 extra=0,0 {\n"
      "  attr 12 text=\"use ;\"\n"
      "}\n",
      true);
  std::vector<std::string> texts, packages;
  ReaderMessages messages;
  // Messages collect in call order. First comes 2455 from the use clause, quoting the text that
  // failed; then comes number 0 from readHeaderTexts, which needs the page order.
  EXPECT_FALSE(readPackageUseClause(object_, &packages, &messages));
  EXPECT_FALSE(readHeaderTexts(object_, type_, &texts, &messages));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].number, 2455);
  EXPECT_EQ(messages[0].text, "Could not parse package USE clause use ;");
  EXPECT_EQ(messages[1].number, 0);
  EXPECT_EQ(messages[1].text, "Failed to read page order attribute");
  // No reference list without a page order either.
  std::vector<ReferenceSymbolEntry> refs;
  messages.clear();
  // readReferenceSymbols frames its message as the given file name, a newline, the text, then a
  // blank line.
  EXPECT_FALSE(readReferenceSymbols(object_, "u.sun", type_, false, &refs, &messages));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "u.sun\nFailed to read page order attribute\n\n");
}

// The page order lists "Good" and "Broken". "Good" is a real tree, but "Broken" is stored with
// @bytes as plain text, so reading it as a page fails.
TEST_F(ReadersTest, PageThatCannotBeReadFailsTheReferences) {
  open(
      "@file Bad 2 21\n"
      "@tree 9 !%()PageOrder\n"
      "node 33 id=1 extra=0,0 {\n"
      "  attr 8 int=1\n"
      "  attr 12 text=\"Good\"\n"
      "}\n"
      "node 33 id=2 extra=0,0 {\n"
      "  attr 8 int=2\n"
      "  attr 12 text=\"Broken\"\n"
      "}\n"
      "@tree 9 Good\n"
      "node 2 id=1 extra=0,0 {\n"
      "  attr 12 text=\"B\"\n"
      "}\n"
      "@bytes 9 Broken (!x\n",
      true);
  std::vector<ReferenceSymbolEntry> refs;
  ReaderMessages messages;
  // One unreadable page fails the whole call. refs stays empty even though "Good" was readable,
  // and a single 2392 message explains why.
  EXPECT_FALSE(readReferenceSymbols(object_, "bad.sbk", type_, false, &refs, &messages));
  EXPECT_TRUE(refs.empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].number, 2392);
  EXPECT_EQ(messages[0].text,
            "bad.sbk\nCould not read reference symbol information:\nEnd of sequence reference\n\n");
}

// Both page order entries carry the same text "P", so the same page is listed twice.
TEST_F(ReadersTest, PageNamedTwiceIsReadOnce) {
  open(
      "@file Twice 1 21\n"
      "@tree 9 !%()PageOrder\n"
      "node 33 id=1 extra=0,0 {\n  attr 8 int=1\n  attr 12 text=\"P\"\n}\n"
      "node 33 id=2 extra=0,0 {\n  attr 8 int=1\n  attr 12 text=\"P\"\n}\n"
      "@tree 9 P\n"
      "node 2 id=1 extra=0,0 {\n  attr 12 text=\"B\"\n}\n"
      "node 57 id=2 extra=0,0 {\n  attr 12 text=\"/* T */\"\n}\n",
      true);
  std::vector<ReferenceSymbolEntry> refs;
  std::vector<std::string> texts;
  ReaderMessages messages;
  ASSERT_TRUE(readReferenceSymbols(object_, "twice.ssy", type_, false, &refs, &messages));
  // There is one reference for the single kind 2 symbol, and the kind 57 text appears once among
  // the header texts. A repeated page name is neither read twice nor reported.
  EXPECT_EQ(refs.size(), 1u);
  ASSERT_TRUE(readHeaderTexts(object_, type_, &texts, &messages));
  EXPECT_EQ(texts, std::vector<std::string>{"/* T */"});
  EXPECT_TRUE(messages.empty());  // no duplicate reported
}

// The same one-page order is read under different file versions. Whether the page is listed
// depends only on the version.
TEST_F(ReadersTest, PagesOnlyForKnownVersions) {
  const char* pageOrder =
      "@tree 9 !%()PageOrder\n"
      "node 33 id=1 extra=0,0 {\n"
      "  attr 8 int=1\n"
      "  attr 12 text=\"P\"\n"
      "}\n";
  struct Case {
    int version;
    std::size_t pages;
  } cases[] = {{3, 0}, {6, 0}, {7, 1}, {16, 0}, {18, 1}, {23, 1}, {24, 0}};
  for (const Case& c : cases) {
    open("@file V 2 " + std::to_string(c.version) + "\n" + pageOrder, true);
    std::vector<PageOrderEntry> pages;
    std::string err;
    ASSERT_TRUE(readPageOrder(object_, type_, &pages, &err)) << err;
    EXPECT_EQ(pages.size(), c.pages) << "version " << c.version;
  }
}

// Only kind 92 nodes carrying attribute 30 become entries. Such a node nested in another kind 92
// node still counts, and attribute order inside a node does not matter. "NoKind" lacks attribute
// 30, and "InsideOther" sits under a kind 33 node; both are skipped.
TEST_F(ReadersTest, DocumentOrder) {
  open(
      "@file OM 21 10\n"
      "@tree 9 DocumentOrder\n"
      "node 92 id=1 extra=0,0 {\n"
      "  attr 12 text=\"Classes\"\n"
      "  attr 30 short=21\n"
      "  node 92 id=2 extra=0,0 {\n"
      "    attr 30 short=40\n"
      "    attr 12 text=\"States\"\n"
      "  }\n"
      "}\n"
      "node 92 id=3 extra=0,0 {\n"
      "  attr 12 text=\"NoKind\"\n"
      "}\n"
      "node 33 id=4 extra=0,0 {\n"
      "  node 92 id=5 extra=0,0 {\n"
      "    attr 12 text=\"InsideOther\"\n"
      "    attr 30 short=33\n"
      "  }\n"
      "}\n",
      true);
  std::vector<DocumentOrderEntry> docs;
  std::string err;
  ASSERT_TRUE(readDocumentOrder(object_, &docs, &err)) << err;
  // The parent "Classes" comes before its nested child "States".
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].name, "Classes");
  EXPECT_EQ(docs[0].kind, 21);
  EXPECT_EQ(docs[1].name, "States");
  EXPECT_EQ(docs[1].kind, 40);
}

TEST_F(ReadersTest, Headings) {
  struct Case {
    const char* description;
    bool ok;
    bool has;
    const char* heading;
  } cases[] = {
      // An old block diagram: qualifier, kind word and name, nothing between them.
      {"@file Blk 2 5\n@bytes 9 !%&()Qualifier <<system S>>\n", true, true,
       "<<system S>>block Blk"},
      {"@file Blk 2 5\n", true, false, ""},
      // A kind without a word adds a blank; an unknown virtuality adds nothing.
      {"@file Ov 20 5\n@bytes 9 !%&()Qualifier Q\n@string !%()Virtuality 7\n", true, true, "Q Ov"},
      {"@file P 6 5\n@bytes 9 !%&()Qualifier \n@string !%()Virtuality 3\n", true, true,
       "finalized procedure P"},
      // A heading component of any other shape is a missing component.
      {"@file H 2 21\n@tree 9 !%()HeadingText\nnode 57 id=1 extra=0,0 {\n"
       "  attr 12 text=\"block H\"\n}\n",
       false, false, ""},
      {"@file H 2 21\n@tree 9 !%()HeadingText\nnode 56 id=1 extra=0,0 {\n"
       "  attr 13 text=\"block H\"\n}\n",
       false, false, ""},
  };
  for (const Case& c : cases) {
    open(c.description, true);
    std::string heading, err;
    bool has = true;
    // has starts true, so a case expecting false proves that readHeading cleared it. The second
    // case shows that a missing qualifier is a success with no heading.
    EXPECT_EQ(readHeading(object_, &heading, &has, &err), c.ok) << c.description;
    EXPECT_EQ(has, c.has) << c.description;
    EXPECT_EQ(heading, c.heading) << c.description;
    if (!c.ok) {
      // Both malformed HeadingText trees report the same text as an absent component.
      EXPECT_EQ(err, "Nonexisting component");
    }
  }
}

// Four generated files are spread over two directories. The filter keeps type 2 and the name
// "alpha", so two.spr (type 5) and four.sbk (Beta) drop out.
TEST_F(ReadersTest, ScanWithFilterAndFailures) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  std::string err;
  auto make = [&](const std::string& path, const std::string& name, int type) {
    DiagramDescription d = sampleDiagram(name, type, 2);
    ASSERT_TRUE(writeDiagramFile((dir_ / path).string(), d, &err)) << err;
  };
  make("a/one.sbk", "Alpha", 2);
  make("a/two.spr", "Alpha", 5);
  make("b/three.sbk", "ALPHA", 2);
  make("b/four.sbk", "Beta", 2);
  std::vector<DiagramFileInfo> files;
  // The name matches regardless of case: "Alpha" and "ALPHA" both pass, and results come from the
  // main directory before the extra ones.
  DiagramFileFilter filter{2, "alpha"};
  ASSERT_EQ(scanDiagramFiles((dir_ / "a").string(), {(dir_ / "b").string()}, &filter, &files),
            kStatusOk);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, (dir_ / "a/one.sbk").string());
  EXPECT_EQ(files[1].path, (dir_ / "b/three.sbk").string());
  EXPECT_EQ(files[1].heading, "block ALPHA");

  // With the name cleared, only the type filter is left. Both files in b are type 2.
  filter.name.clear();
  ASSERT_EQ(scanDiagramFiles((dir_ / "b").string(), {}, &filter, &files), kStatusOk);
  EXPECT_EQ(files.size(), 2u);

  // An empty directory name gives 2120 and a missing main directory gives 2010, which also records
  // the path in lastStorageError. A missing extra directory gives 2011.
  EXPECT_EQ(scanDiagramFiles("", {}, nullptr, &files), 2120);
  EXPECT_EQ(scanDiagramFiles((dir_ / "none").string(), {}, nullptr, &files), 2010);
  EXPECT_EQ(lastStorageError().path, (dir_ / "none").string());
  EXPECT_EQ(scanDiagramFiles((dir_ / "a").string(), {(dir_ / "none").string()}, nullptr, &files),
            2011);
  EXPECT_EQ(storageErrorText(2011), "No such file or directory");
}

// Family 0 with type 2 reads the endpoints of a generated diagram with three of them. The third
// carries identifier 3, no buffer (-1) and the file path.
TEST_F(ReadersTest, EndpointsOfEachDocumentFamily) {
  std::string path = (dir_ / "gen.sbk").string(), err;
  ASSERT_TRUE(writeDiagramFile(path, sampleDiagram("Gen", 2, 3), &err)) << err;
  std::vector<LinkEndpoint> endpoints;
  ASSERT_TRUE(readLinkEndpoints(0, 2, path, &endpoints, &err)) << err;
  ASSERT_EQ(endpoints.size(), 3u);
  EXPECT_EQ(endpoints[2].type, "SDL");
  EXPECT_TRUE(endpoints[2].connected);
  EXPECT_EQ(endpoints[2].file, path);
  EXPECT_EQ(endpoints[2].bufferId, -1);
  EXPECT_EQ(endpoints[2].text, "Endpoint 0_3");
  EXPECT_EQ(endpoints[2].identifier, 3);

  // Text documents (family 7, type 33) need a scanner installed through setTextEndpointScanner.
  // Without one the call fails with a message.
  EXPECT_FALSE(readLinkEndpoints(7, 33, "notes.txt", &endpoints, &err));
  EXPECT_EQ(err, "No endpoint scanner for text documents");
  setTextEndpointScanner([](const std::string& file, std::vector<LinkEndpoint>* out, std::string*) {
    out->push_back({"TEXT", true, file, -1, "", "marked", 9, 0});
    return true;
  });
  ASSERT_TRUE(readLinkEndpoints(7, 33, "notes.txt", &endpoints, &err));
  ASSERT_EQ(endpoints.size(), 1u);
  EXPECT_EQ(endpoints[0].file, "notes.txt");
  // Word documents (32) and other families have no endpoints read here.
  EXPECT_TRUE(readLinkEndpoints(7, 32, "doc.doc", &endpoints, &err));
  EXPECT_TRUE(endpoints.empty());
  // The scanner is process-wide state, so it is removed here and later tests start without one.
  setTextEndpointScanner(nullptr);
}

// The generated diagram has four pages, ASCII encoding and page component type 10. It is opened
// straight into object_ rather than through open().
TEST_F(ReadersTest, GeneratedDiagramReadsBack) {
  DiagramDescription d = sampleDiagram("Gen", 2, 4, 7);
  d.encoding = StorageEncoding::kAscii;
  d.pageComponentType = 10;
  std::string path = (dir_ / "gen.sbk").string(), err;
  ASSERT_TRUE(writeDiagramFile(path, d, &err)) << err;
  ASSERT_TRUE(object_.openForReading(path, &name_, &type_, &version_, &err)) << err;
  std::vector<PageOrderEntry> pages;
  ASSERT_TRUE(readPageOrder(object_, type_, &pages, &err)) << err;
  ASSERT_EQ(pages.size(), 4u);
  std::vector<ReferenceSymbolEntry> refs;
  ReaderMessages messages;
  ASSERT_TRUE(readReferenceSymbols(object_, path, type_, false, &refs, &messages));
  // The streamed messages[0] is evaluated only when the expectation fails, that is, only when
  // messages is non-empty.
  EXPECT_TRUE(messages.empty()) << messages[0].text;
  // All four pages together give 12 references. The first is on an interaction page, and the last
  // is a virtual procedure that is not.
  ASSERT_EQ(refs.size(), 12u);
  EXPECT_EQ(refs[0].name, "B7_1");
  EXPECT_EQ(refs[0].typeText, "BT7_1");
  EXPECT_TRUE(refs[0].interactionPage);
  EXPECT_EQ(refs[11].name, "Proc7_4");
  EXPECT_EQ(refs[11].virtuality, 1);
  EXPECT_FALSE(refs[11].interactionPage);
}

}  // namespace
}  // namespace krv::test
