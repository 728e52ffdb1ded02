// The information syntax: exact bytes written, what readers report for unexpected bytes, the
// reader callbacks, and the text form used by krvstore.
#include "StorageTestUtil.h"
#include "diagram/InformationTree.h"
#include "diagram/SDDataSequence.h"

namespace krv {
namespace {
using namespace test;

// Creates an SDLObject over a MemoryBlockFile in the given encoding. A failed create is recorded
// as a test failure, but the object is still returned.
std::unique_ptr<SDLObject> memoryObject(StorageEncoding encoding) {
  auto object = std::make_unique<SDLObject>();
  std::string err;
  EXPECT_TRUE(
      object->create(std::make_unique<MemoryBlockFile>(), "mem", "D", 1, 21, encoding, &err));
  return object;
}

// Returns the raw bytes of type-9 component name as a string, so exact byte expectations read as
// string literals. If the read fails the test records it and the result is empty.
std::string sequenceText(SDLObject& object, std::string_view name) {
  std::vector<std::uint8_t> bytes;
  std::string err;
  EXPECT_TRUE(object.readSequenceBytes(9, name, &bytes, &err)) << err;
  return std::string(bytes.begin(), bytes.end());
}

// Two top-level attributes, one of them empty, and a page node of type 33 with two attributes. The
// page's child of type 56 holds 0, 0xff, 0x80 and a line feed, bytes that both encodings must
// carry. A second node of type 33 is empty.
InformationTree sampleTree() {
  InformationTree t;
  t.attributes = {{12, bytesOf("line one\nline two")}, {7, {}}};
  InfoNode page{33, 5, 1, -2, {{8, int32Value(1)}, {12, bytesOf("Page 1")}}, {}};
  page.children.push_back({56, -1, 0, 0, {{77, {0, 0xff, 0x80, '\n', 10}}}, {}});
  t.nodes = {page, {33, 6, 0, 0, {}, {}}};
  return t;
}

TEST(InformationSequenceTest, ExactBytes) {
  auto object = memoryObject(StorageEncoding::kBinary);
  std::string err;
  ASSERT_TRUE(writeInformationTree(*object, 9, "empty", {}, &err)) << err;
  // An empty tree is an empty attribute list "()" followed by the end-of-information byte '}'.
  EXPECT_EQ(sequenceText(*object, "empty"), "()}");
  InformationTree t;
  t.attributes = {{12, {}}};
  t.nodes = {{33, 0x01020304, 5, -1, {}, {}}};
  ASSERT_TRUE(writeInformationTree(*object, 9, "one", t, &err)) << err;
  // Node type 33 is stored as 0x21 0x00 and id 0x01020304 as 04 03 02 01, low byte first. The
  // length of 24 has to be given because the literal contains NUL bytes.
  EXPECT_EQ(sequenceText(*object, "one"),
            std::string("(!\x02\0\0\0\x0c\0)[\x21\0\x04\x03\x02\x01\x05\0\xff\xff()]}", 24));
}

// Trees survive writing and reading in both encodings, and both encodings hold the same bytes.
TEST(InformationSequenceTest, TreesRoundTrip) {
  // Slot 0 collects the binary result and slot 1 the ascii result. They must match, so the
  // encoding changes the file, not the sequence bytes.
  std::string bytesByEncoding[2];
  int i = 0;
  for (auto encoding : {StorageEncoding::kBinary, StorageEncoding::kAscii}) {
    auto object = memoryObject(encoding);
    std::string err;
    ASSERT_TRUE(writeInformationTree(*object, 9, "t", sampleTree(), &err)) << err;
    InformationTree back;
    ASSERT_TRUE(readInformationTree(*object, 9, "t", &back, &err)) << err;
    // Comparing the formatted text compares the whole trees, attributes and nodes alike.
    EXPECT_EQ(formatInformationTree(back), formatInformationTree(sampleTree()));
    bytesByEncoding[i++] = sequenceText(*object, "t");
  }
  EXPECT_EQ(bytesByEncoding[0], bytesByEncoding[1]);
}

// Each case stores a one-byte sequence and probes it three ways; a failed probe's status names the
// token that was found. '(' is accepted where a list start is expected, ')' and '!' where an
// attribute may end or follow, and '[', ']' and '}' where nodes may end. Any other byte gives
// kSDReadInfoError.
TEST(InformationSequenceTest, UnexpectedBytesNameWhatWasFound) {
  struct Case {
    char found;
    StorageStatus expectListStart, nextAttribute, nextNode;
  } cases[] = {
      {'(', kStatusOk, kSDFoundAttrList, kSDFoundAttrList},
      {')', kSDFoundEndOfAttrList, kStatusOk, kSDFoundEndOfAttrList},
      {'!', kSDFoundAttribute, kStatusOk, kSDFoundAttribute},
      {'[', kSDFoundNode, kSDFoundNode, kStatusOk},
      {']', kSDFoundEndOfNode, kSDFoundEndOfNode, kStatusOk},
      {'}', kSDFoundEndOfInfo, kSDFoundEndOfInfo, kStatusOk},
      {'x', kSDReadInfoError, kSDReadInfoError, kSDReadInfoError},
  };
  auto object = memoryObject(StorageEncoding::kBinary);
  for (const Case& c : cases) {
    std::string err;
    ASSERT_TRUE(object->writeSequenceBytes(9, "s", bytesOf(std::string(1, c.found)), &err));
    SDDataSequence seq(*object);
    bool flag = false;
    // beginRead is called again before each probe so every probe starts at the single stored byte.
    ASSERT_TRUE(seq.open(9, "s") && seq.beginRead());
    EXPECT_EQ(seq.expectAttributeListStart() ? kStatusOk : seq.status(), c.expectListStart)
        << c.found;
    ASSERT_TRUE(seq.beginRead());
    EXPECT_EQ(seq.atEndOfAttributes(&flag) ? kStatusOk : seq.status(), c.nextAttribute) << c.found;
    ASSERT_TRUE(seq.beginRead());
    EXPECT_EQ(seq.atEndOfNodes(&flag) ? kStatusOk : seq.status(), c.nextNode) << c.found;
    ASSERT_TRUE(seq.close());
  }
}

// Records the calls a reader gets; skips nodes of type 99 with their children.
class Recorder final : public SDInputDataSequence {
 public:
  using SDInputDataSequence::SDInputDataSequence;
  std::vector<std::string> calls;

 protected:
  // Records each attribute the reader delivers, with its value turned to text by attributeText.
  bool attribute(int tag, std::span<const std::uint8_t> value) override {
    calls.push_back("attr " + std::to_string(tag) + " " + attributeText(value));
    return true;
  }
  // parent is the context pointer passed to readChildren one level up, or null at top level, which
  // is shown as -1. A type-99 node is recorded and then skipped with its children. Any other node
  // skips its attribute list, so nested attributes are never recorded, and passes its own id down
  // as the children's parent.
  bool node(int type, std::int32_t id, int, int, int depth, void* parent) override {
    calls.push_back("node " + std::to_string(type) + " depth " + std::to_string(depth) +
                    " parent " + std::to_string(parent ? *static_cast<int*>(parent) : -1));
    if (type == 99) return skipNode();
    if (!skipAttributeList()) return false;
    // context lives on this frame, and readChildren runs within this call, so children only see
    // the pointer while it is valid.
    int context = id;
    return readChildren(&context);
  }
};

TEST(InformationSequenceTest, ReaderCallbacksGetDepthAndParent) {
  InformationTree t;
  std::string err;
  ASSERT_TRUE(parseInformationTree(R"(attr 13 text="page"
node 1 id=10 extra=0,0 {
  attr 12 text="skipped by the recorder"
  node 2 id=20 extra=0,0 {
  }
  node 99 id=30 extra=0,0 {
    node 3 id=40 extra=0,0 {
    }
  }
}
node 4 id=50 extra=0,0 {
}
)",
                                   &t, &err))
      << err;
  auto object = memoryObject(StorageEncoding::kAscii);
  ASSERT_TRUE(writeInformationTree(*object, 9, "page", t, &err)) << err;
  Recorder recorder(*object);
  ASSERT_TRUE(recorder.read(9, "page", &err)) << err;
  // Only the top-level attr 13 appears, because attr 12 is skipped with node 1's attribute list.
  // Node 3 is missing because it sits inside node 99.
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"attr 13 page", "node 1 depth 0 parent -1",
                                      "node 2 depth 1 parent 10", "node 99 depth 1 parent 10",
                                      "node 4 depth 0 parent -1"}));
}

TEST(InformationSequenceTest, OlderComponentNames) {
  auto object = memoryObject(StorageEncoding::kBinary);
  std::string err;
  Recorder missing(*object);
  // readFirstOf tries the names in order. With neither component present it fails with the status
  // text "Nonexisting component".
  EXPECT_FALSE(
      missing.readFirstOf(9, {"!%()PageOrder", olderComponentName("!%()PageOrder")}, &err));
  EXPECT_EQ(err, "Nonexisting component");
  // The tree is written under the plain name "PageOrder", which differs from the first candidate,
  // so the read below succeeds through the second.
  ASSERT_TRUE(writeInformationTree(*object, 9, "PageOrder", sampleTree(), &err));
  Recorder older(*object);
  EXPECT_TRUE(older.readFirstOf(9, {"!%()PageOrder", olderComponentName("!%()PageOrder")}, &err))
      << err;
  // The first call is the first attribute, with its line feed intact.
  EXPECT_EQ(older.calls.front(), "attr 12 line one\nline two");
}

TEST(InformationTextTest, FormatParsesBackAndHandWrittenValues) {
  // Formatting, parsing and formatting again must reproduce the text exactly.
  const std::string text = formatInformationTree(sampleTree());
  InformationTree parsed;
  std::string err;
  ASSERT_TRUE(parseInformationTree(text, &parsed, &err)) << err;
  EXPECT_EQ(formatInformationTree(parsed), text);
  ASSERT_TRUE(
      parseInformationTree("# comment\n\nattr 1 int=-2\nattr 2 short=300\nattr 3 hex=00ff\n"
                           "attr 4 text=\"a\\\"b\\x01\"\n",
                           &parsed, &err))
      << err;
  ASSERT_EQ(parsed.attributes.size(), 4u);
  EXPECT_EQ(parsed.attributes[0].value, int32Value(-2));
  EXPECT_EQ(parsed.attributes[1].value, int16Value(300));
  EXPECT_EQ(parsed.attributes[2].value, (std::vector<std::uint8_t>{0, 0xff}));
  EXPECT_EQ(parsed.attributes[3].value, bytesOf("a\"b\x01"));
}

TEST(InformationTextTest, ParseErrorsNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"attr x text=\"a\"", "line 1: attribute tag expected, found \"x\""},
      {"attr 1 len=9 text=\"a\"", "line 1: len=9 does not match a value of 1 bytes"},
      {"attr 1", "line 1: attribute without value"},
      {"attr 1 text=\"open", "line 1: unterminated text"},
      {"node 1 id=2 extra=0,0 {\nattr 1 int=1\n", "line 2: missing \"}\" at the end"},
      {"node 1 id=2 extra=0 {\n}", "line 1: bad extra pair \"0\""},
      {"node 1 id=2 extra=0,0\n", "line 1: node line must end in \"{\""},
      {"node 1 id=2 extra=0,0 {\n}\nattr 1 int=1", "line 3: attribute after a node"},
      {"}", "line 1: unexpected \"}\""},
      {"bogus", "line 1: unexpected \"bogus\""},
  };
  for (auto [text, expected] : cases) {
    InformationTree t;
    std::string err;
    EXPECT_FALSE(parseInformationTree(text, &t, &err)) << text;
    EXPECT_EQ(err, expected) << text;
  }
}

}  // namespace
}  // namespace krv
