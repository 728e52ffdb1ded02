/*
 * Compares TokenScanner and makeAbsolute with slow references written in the test. referenceTokens
 * splits a line on blanks. A token that starts with a quote runs to the next quote not preceded by
 * a backslash, or to the end of the line. referenceField strips the quotes and undoes the escapes,
 * and referenceNumber accepts a token only if std::from_chars uses all of it. Inputs are crafted
 * pieces placed at every offset of a 24-byte word, plus seeded random lines over a small alphabet
 * that includes quotes, backslashes, control bytes and high bytes.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "model/SystemPaths.h"
#include "model/TokenScanner.h"

namespace krv {
namespace {

// These are the six bytes isspace accepts in the C locale; bytes such as 0x80 and 0x01 count as
// token text.
bool plainBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The scanner reads eight bytes at a time; this one reads a byte at a time and is the rule.
std::vector<std::string> referenceTokens(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && plainBlank(line[i])) ++i;
    if (i == line.size()) return out;
    size_t end = i;
    if (line[i] == '"') {
      end = i + 1;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      // A backslash skips the next byte, so an escaped quote does not close the token, and a
      // backslash at the very end can push end past the line. The clamp then cuts the token to the
      // end of the line: for a line holding a quote, a, b and a backslash, end goes 1, 2, 3, 5 and
      // is clamped to 4.
      end = end < line.size() ? end + 1 : line.size();
    } else {
      while (end < line.size() && !plainBlank(line[end])) ++end;
    }
    out.emplace_back(line.substr(i, end - i));
    i = end;
  }
}

// A token as a field: quotes removed (an unclosed one runs to the end), escapes undone.
std::string referenceField(std::string_view raw) {
  if (raw.empty() || raw[0] != '"') return std::string(raw);
  std::string_view inner = raw.substr(1);
  // The closing quote is dropped only if one is there; an unclosed token keeps everything after
  // its opening quote.
  if (!inner.empty() && inner.back() == '"' && raw.size() >= 2) inner.remove_suffix(1);
  std::string out;
  // A backslash yields the byte after it; a lone backslash at the end is kept as it is.
  for (size_t i = 0; i < inner.size(); ++i)
    out.push_back(inner[i] == '\\' && i + 1 < inner.size() ? inner[++i] : inner[i]);
  return out;
}

template <typename T>
bool referenceNumber(std::string_view token, T* out) {
  *out = 0;
  // The output is zeroed before parsing, so a rejected token leaves 0. The scanner's outputs start
  // at -1 or 1 so a scanner that writes nothing cannot match by accident. from_chars rejects "+1",
  // stops early on "12a" and fails on overflow, and each of these returns false.
  T v = 0;
  auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  if (ec != std::errc() || p != token.data() + token.size()) return false;
  *out = v;
  return true;
}

std::string randomLine(std::mt19937& rng) {
  static const std::string kAlphabet = "ab/.-09\"\\ \t\x01\x1f!~\x80\xff";
  std::uniform_int_distribution<size_t> length(0, 40);
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string line;
  size_t n = length(rng);
  for (size_t i = 0; i < n; ++i) line.push_back(kAlphabet[pick(rng)]);
  return line;
}

TEST(TokenScanner, AgreesWithTheByteByByteRuleOnEveryBoundary) {
  // Blanks, quotes and escapes at every offset of a word, and long runs across several words.
  std::vector<std::string> lines;
  // Each piece is inserted at offsets 0 to 19 of a 24-byte word, which spans three of the
  // eight-byte words the scanner reads. Every line is tried bare, after an opening quote and
  // quoted between two numbers.
  for (size_t at = 0; at < 20; ++at) {
    for (const char* piece :
         {" ", "\t", "\"", "\\", "\x01", "\"a\\\"b\"", "\\\"", " \"\" ", " \"x", " \"\\"}) {
      std::string line(24, 'x');
      line.insert(at, piece);
      lines.push_back(line);
      lines.push_back("\"" + line);
      lines.push_back("12 \"" + line + "\" 7");
    }
  }
  std::mt19937 rng(7);
  // A fixed seed makes the 20000 random lines the same on every run.
  for (int i = 0; i < 20000; ++i) lines.push_back(randomLine(rng));

  for (const std::string& line : lines) {
    std::vector<std::string> want = referenceTokens(line);
    TokenScanner s(line);
    std::string_view token;
    std::vector<std::string> got;
    while (s.nextRaw(&token)) got.emplace_back(token);
    ASSERT_EQ(got, want) << "line: " << line;
    // A second scanner over the same line must yield, field by field, the decoded form of each
    // reference token; scratch holds the text when undoing escapes needs a copy.
    TokenScanner fields(line);
    std::string scratch;
    for (const std::string& raw : want) {
      ASSERT_TRUE(fields.nextView(&token, &scratch)) << line;
      ASSERT_EQ(token, referenceField(raw)) << "line: " << line;
    }
  }
}

TEST(TokenScanner, NumbersMatchFromCharsOnWholeTokens) {
  std::vector<std::string> cases = {"0",
                                    "7",
                                    "-3",
                                    "-0",
                                    "007",
                                    "12a",
                                    "a12",
                                    "-",
                                    "--1",
                                    "+1",
                                    "\"5\"",
                                    "1.5",
                                    "2147483647",
                                    "2147483648",
                                    "-2147483648",
                                    "-2147483649",
                                    "99999999999999999",
                                    "999999999999999999",
                                    "18446744073709551615",
                                    "18446744073709551616",
                                    "123456789012345678901234",
                                    "4\x01",
                                    "4\x01 5",
                                    "12345678",
                                    "1700123456",
                                    "1234567:9",
                                    "12345678x",
                                    "-12345678"};
  std::mt19937 rng(11);
  for (int i = 0; i < 5000; ++i) {
    std::string s = randomLine(rng);
    // Turning every 'a' into '5' makes the random lines much richer in digit runs.
    for (char& c : s)
      if (c == 'a') c = '5';
    cases.push_back(s);
  }
  for (const std::string& line : cases) {
    std::vector<std::string> tokens = referenceTokens(line);
    // With no tokens, every reference parse is skipped and its value stays 0.
    std::string_view first = tokens.empty() ? std::string_view() : std::string_view(tokens[0]);
    int wantInt = 0;
    long long wantLong = 0;
    std::uint64_t wantUnsigned = 0;
    bool okInt = !tokens.empty() && referenceNumber(first, &wantInt);
    bool okLong = !tokens.empty() && referenceNumber(first, &wantLong);
    bool okUnsigned = !tokens.empty() && referenceNumber(first, &wantUnsigned);

    int gotInt = -1;
    long long gotLong = -1;
    std::uint64_t gotUnsigned = 1;
    TokenScanner a(line);
    TokenScanner b(line);
    TokenScanner c(line);
    // The same line is parsed as int, long long and 64-bit unsigned by three scanners, so range
    // limits such as 2147483648 or 18446744073709551616 fail for some types and pass for others.
    EXPECT_EQ(a.nextInt(&gotInt), okInt) << line;
    EXPECT_EQ(gotInt, wantInt) << line;
    EXPECT_EQ(b.nextInt(&gotLong), okLong) << line;
    EXPECT_EQ(gotLong, wantLong) << line;
    EXPECT_EQ(c.nextUnsigned(&gotUnsigned), okUnsigned) << line;
    EXPECT_EQ(gotUnsigned, wantUnsigned) << line;
    // Whatever the number was, the scanner stands after the token.
    std::string_view next;
    // Whether or not the number parsed, nextRaw must now return the line's second token, or fail
    // if there is none.
    std::string want = tokens.size() > 1 ? tokens[1] : std::string();
    EXPECT_EQ(a.nextRaw(&next), tokens.size() > 1) << line;
    EXPECT_EQ(next, want) << line;
  }
}

TEST(SystemPaths, CleansDotStepsAndDoubleSlashesAtEveryOffset) {
  // The same steps shifted across the eight-byte words the check reads.
  for (size_t shift = 0; shift < 9; ++shift) {
    // Shifts 0 to 8 slide every slash across an eight-byte boundary; shift 0 gives
    // "p/dddd/dddd/dddd/dd".
    std::string rel = std::string(shift + 1, 'p') + "/dddd/dddd/dddd/dd";
    std::string want = "/base/" + rel;
    // After each slash in turn, "./", a second "/" or "zz/../" is inserted, and each form must
    // clean to the same path with clean on or off.
    for (size_t slash = rel.find('/'); slash != std::string::npos;
         slash = rel.find('/', slash + 1)) {
      std::string dotted = rel;
      dotted.insert(slash + 1, "./");
      std::string doubled = rel;
      doubled.insert(slash + 1, "/");
      std::string up = rel;
      up.insert(slash + 1, "zz/../");
      for (bool clean : {false, true}) {
        EXPECT_EQ(makeAbsolute(dotted, "/base", clean), want) << dotted;
        EXPECT_EQ(makeAbsolute(doubled, "/base", clean), want) << doubled;
        EXPECT_EQ(makeAbsolute(up, "/base", clean), want) << up;
      }
    }
    EXPECT_EQ(makeAbsolute("./" + rel, "/base"), want);
    EXPECT_EQ(makeAbsolute("./" + rel, "/base", true), want);
    // "../" first leaves "/base" for "/" and then enters it again, checked with clean on.
    EXPECT_EQ(makeAbsolute("../base/" + rel, "/base", true), want) << "a step at the seam";
    EXPECT_EQ(makeAbsolute(rel, "/base"), want);
  }
  // A base with a trailing slash does not produce a double slash.
  EXPECT_EQ(makeAbsolute("a/b.sdl", "/base/"), "/base/a/b.sdl");
  // An absolute path is returned as is, and a name that only starts with a dot is not a dot step.
  EXPECT_EQ(makeAbsolute("/x/.hidden/f", "/base"), "/x/.hidden/f");
}

}  // namespace
}  // namespace krv
