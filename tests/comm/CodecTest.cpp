// The wire format: header bytes, time field, body tokens, replies, the catalogue and the tables.
#include <gtest/gtest.h>

#include <array>

#include "app/StatusCodes.h"
#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"
#include "comm/MessageHeader.h"
#include "comm/ToolTypes.h"

namespace krv {
namespace {

// Each of the first four header fields takes four bytes, most significant first, so message 5105
// becomes 00 00 13 F1 and length 20 becomes 00 00 00 14; decoding gives back every field, the time
// included.
TEST(MessageHeader, EncodesFieldsMostSignificantByteFirst) {
  std::array<std::uint8_t, kHeaderSize> out{};
  MessageHeader h{5105, 20, 7, 3, timeField(13, 5, 9, 250)};
  encodeHeader(h, out);
  const std::array<std::uint8_t, 16> expected = {0x00, 0x00, 0x13, 0xF1, 0x00, 0x00, 0x00, 0x14,
                                                 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
  // timeField packs its arguments as decimal digit groups: 13, 5, 9 and 250 give 130509250.
  EXPECT_EQ(h.time, 130509250u);
  MessageHeader back = decodeHeader(out);
  EXPECT_EQ(back.message, 5105u);
  EXPECT_EQ(back.length, 20u);
  EXPECT_EQ(back.sender, 7u);
  EXPECT_EQ(back.receiver, 3u);
  EXPECT_EQ(back.time, 130509250u);
}

TEST(BodyWriter, QuotesWhatCannotStandBare) {
  struct Case {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"plain", "plain "},
      {"two words", "\"two words\" "},
      {"", "\"\" "},
      {"say\"hi\"", "\"say\\\"hi\\\"\" "},
      {"a\\b c", "\"a\\\\b c\" "},
      {"tab\there", "\"tab\there\" "},
  };
  // A token stays bare only when it is non-empty and has no space, tab, quote or backslash;
  // otherwise it is quoted, with quotes and backslashes escaped and a tab kept raw. Every token
  // ends in one space.
  for (const Case& c : cases) EXPECT_EQ(BodyWriter().add(c.in).str(), c.out) << c.in;
  // Numbers are written bare, a true second argument forces quotes on a plain word, and addList
  // writes the item count before the items.
  EXPECT_EQ(BodyWriter().add(-12).add("x", true).addList({"a", "b c"}).str(),
            "-12 \"x\" 2 a \"b c\" ");
}

TEST(BodyReader, ReadsWhatTheWriterWrites) {
  std::vector<std::string> values = {"plain", "two words", "", "say\"hi\"", "a\\b c"};
  BodyWriter w;
  for (const std::string& v : values) w.add(v);
  std::string wire = w.str();
  // The reader stops at the first NUL, so the garbage after it yields no token and kEnd follows
  // the last value.
  wire.push_back('\0');
  wire += "garbage after the NUL";
  BodyReader in(wire);
  std::string token;
  for (const std::string& v : values) {
    ASSERT_EQ(in.next(&token), BodyReader::Token::kOk);
    EXPECT_EQ(token, v);
  }
  EXPECT_EQ(in.next(&token), BodyReader::Token::kEnd);
}

// A NUL byte inside a string travels as \0 (a raw one would end the body text) and comes back.
TEST(BodyWriter, NulBytesTravelEscaped) {
  using namespace std::string_literals;
  struct Case {
    std::string text, written;
  } cases[] = {
      {"a\0b"s, "\"a\\0b\" "},
      {"\0"s, "\"\\0\" "},
      {"q\"\\\0"s, "\"q\\\"\\\\\\0\" "},
      {"\0\0 x"s, "\"\\0\\0 x\" "},
  };
  for (const Case& c : cases) {
    BodyWriter w;
    w.add(c.text);
    EXPECT_EQ(w.str(), c.written);
    std::string wire = w.str();
    // The escaped form holds no raw NUL, so the appended NUL ends the body right after the one
    // token, and atEnd holds once it is read back.
    wire.push_back('\0');
    BodyReader in(wire);
    std::string back;
    EXPECT_EQ(in.next(&back), BodyReader::Token::kOk);
    EXPECT_EQ(back, c.text);
    EXPECT_TRUE(in.atEnd());
  }
}

TEST(BodyReader, RefusesUnterminatedStringsAndBadNumbers) {
  std::string token;
  EXPECT_EQ(BodyReader("\"open").next(&token), BodyReader::Token::kUnterminated);
  // A trailing lone backslash escapes nothing, so this string counts as unterminated just like one
  // with no closing quote.
  EXPECT_EQ(BodyReader("\"ends in escape\\").next(&token), BodyReader::Token::kUnterminated);
  long long n = 0;
  // Trailing letters, a bare word and a value too big for long long are all rejected, while
  // leading spaces and a tab separator are skipped.
  for (std::string_view bad : {"", "12x", "x", "99999999999999999999"}) {
    EXPECT_FALSE(BodyReader(bad).readInt(&n)) << bad;
  }
  BodyReader ok("  -42\t7 ");
  EXPECT_TRUE(ok.readInt(&n));
  EXPECT_EQ(n, -42);
}

TEST(Reply, ReadsEveryStatus) {
  struct Case {
    std::string_view body;
    int expected;
    ReplyStatus status;
    std::string_view text;
    std::size_t tokens;
  } cases[] = {
      {"0 a \"b c\" ", -1, ReplyStatus::kSuccess, "", 2},
      {"1 \"Locked by Extern\" ", -1, ReplyStatus::kRefused, "Locked by Extern", 0},
      {"2 \"Trellisor - Service not supported\" ", -1, ReplyStatus::kFailure,
       "Trellisor - Service not supported", 0},
      {"3 17 ", -1, ReplyStatus::kNote, "17", 0},
      {"0 a b ", 1, ReplyStatus::kUnreadable,
       "Error parsing reply: Too many arguments (expected 1)", 0},
      {"", -1, ReplyStatus::kUnreadable, "Error parsing reply: missing status", 0},
      {"7 x", -1, ReplyStatus::kUnreadable, "Error parsing reply: illegal status 7", 0},
      {"2 \"open", -1, ReplyStatus::kUnreadable,
       "Error parsing reply: Unterminated <string> parameter", 0},
      {"2 one two", -1, ReplyStatus::kUnreadable,
       "Error parsing reply: Too many arguments (expected 1)", 0},
  };
  // The first token is the status, 0 to 3. An expected count of -1 accepts any number of success
  // tokens, and a non-success status must carry exactly one text token. Any parse error becomes
  // kUnreadable, with its reason after the "Error parsing reply: " prefix.
  for (const Case& c : cases) {
    Reply r = readReply(c.body, c.expected);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.text, c.text) << c.body;
    EXPECT_EQ(r.tokens.size(), c.tokens) << c.body;
  }
  // The text is quoted here even though "busy" could stand bare.
  EXPECT_EQ(replyBody(ReplyStatus::kRefused, "busy"), "1 \"busy\" ");
}

TEST(MessageCatalog, NamesNumbersAndClasses) {
  EXPECT_STREQ(messageNames().name(5141), "SECHECKSPELLING");
  EXPECT_STREQ(messageNames().name(40118), "IEBUPDATEASSOCLIST");
  EXPECT_STREQ(messageNames().name(5131), "SENOMESSAGE");  // served but nameless
  EXPECT_EQ(messageNumber("selock"), 3102);
  EXPECT_EQ(messageNumber("3165"), 3165);
  // A nameless entry converts to 0, an unknown name to -1 and a string of digits to its own value;
  // name lookups ignore case, as selock shows.
  EXPECT_EQ(messageNumber("SENOMESSAGE"), 0);
  EXPECT_EQ(messageNumber("SENOSUCHTHING"), -1);
  struct Case {
    long number;
    MessageClass cls;
  } cases[] = {{4001, MessageClass::kNotification}, {1006, MessageClass::kNotification},
               {5105, MessageClass::kRequest},      {3199, MessageClass::kRequest},
               {5205, MessageClass::kReply},        {3099, MessageClass::kNotification},
               {5305, MessageClass::kIllegal}};
  for (const Case& c : cases) EXPECT_EQ(messageClass(c.number), c.cls) << c.number;
  // Every name is unique and maps back to its number.
  int count = 0;
  messageNames().forEach([&](const EnumPair& p) {
    ++count;
    // If two numbers shared a name, number() could return only one of them, and the check would
    // fail for the other.
    EXPECT_EQ(messageNames().number(p.name), p.number) << p.name;
  });
  EXPECT_EQ(count, 309);
}

TEST(EnumConverter, StopsAtEitherEndMarker) {
  const EnumPair byNumber[] = {{1, "ONE"}, {-1, "END"}, {2, "TWO"}};
  const EnumPair byName[] = {{1, "ONE"}, {2, nullptr}, {3, "THREE"}};
  // A table ends at its first entry whose number is -1 or whose name is null, so TWO and THREE are
  // never reached and lookups fall back to the defaults.
  EnumConverter a(byNumber, 9, "DEFAULT"), b(byName, 9, "DEFAULT");
  EXPECT_STREQ(a.name(2), "DEFAULT");
  EXPECT_EQ(a.number("TWO"), 9);
  EXPECT_STREQ(b.name(3), "DEFAULT");
  EXPECT_STREQ(b.name(1), "ONE");
}

TEST(ToolTypes, NamesTurnIntoTypes) {
  struct Case {
    std::string_view name;
    int type;
  } cases[] = {{"sdle", 6000},     {"SET_SDLE", 6000}, {"trellisor", 5000},
               {"Set_Post", 1000}, {"nosuchtool", 0},  {"", 0},
               {"SET_", 0}};
  // Names match regardless of case, with or without the SET_ prefix; an unknown name, an empty one
  // or the bare prefix gives 0.
  for (const Case& c : cases) EXPECT_EQ(toolTypeFromName(c.name), c.type) << c.name;
  EXPECT_EQ(toolDisplayNameOf(5000), "Trellisor");
  EXPECT_EQ(toolDisplayNameOf(35000), "OM/SC/HMSC/DP Editor");
  EXPECT_EQ(toolDisplayNameOf(4242), "Illegal Tool Id");
}

TEST(StatusCodes, ClientCodesHaveTheirTexts) {
  EXPECT_EQ(statusText(1017), "Too large virodezadu message");
  EXPECT_EQ(statusText(1107), "Invalid parameter in SYNCREPLY");
  // A code with no text gets a generic message that includes the code.
  EXPECT_EQ(statusText(999), "No explanation available for error code 999");
}

}  // namespace
}  // namespace krv
