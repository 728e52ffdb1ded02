// Splits one line of the system file (and of the other line-oriented files) into fields in
// place: a token is either bare (up to the next white space) or quoted (up to the matching
// unescaped double quote, with "\"" and "\\" undone).
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace krv {

inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
std::string_view trimView(std::string_view text);

// Calls line for each line of text, without its line break (a carriage return before it goes
// too).
template <typename F>
void forEachLine(std::string_view text, F line) {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view l = text.substr(0, nl);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line(l);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

// Undoes the escapes of a quoted field; text is the part between the quotes.
void unescapeInto(std::string_view text, std::string* out);

// A value that is enclosed in double quotes is unquoted; any other is returned as it is.
// The result points into text or, when escapes had to be undone, into *scratch.
std::string_view unquoteValue(std::string_view text, std::string* scratch);

namespace scan_detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

inline std::uint64_t load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
// Marks (in the high bit) bytes equal to zero; the lowest mark is always exact.
inline std::uint64_t zeroBytes(std::uint64_t x) { return (x - kOnes) & ~x & kHighs; }
// The index in the word of the lowest marked byte, for a little-endian load.
inline size_t firstMarked(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<size_t>(std::countr_zero(marks)) / 8;
  else
    return static_cast<size_t>(std::countl_zero(marks)) / 8;
}

// Whether all eight bytes are '0'..'9'.
inline bool allDigits(std::uint64_t x) {
  return (x & 0xF0F0F0F0F0F0F0F0ULL) == 0x3030303030303030ULL &&
         ((x + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) == 0x3030303030303030ULL;
}
// The value of eight decimal digits loaded little-endian (first digit in the lowest byte).
inline std::uint64_t eightDigits(std::uint64_t x) {
  x -= 0x3030303030303030ULL;
  x = x * 10 + (x >> 8);  // pairs
  x = (((x & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((x >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
      32;
  return x;
}

inline constexpr auto kBlankTable = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) t[c] = true;
  return t;
}();

// Length of a bare token: up to the first blank. Bare tokens are most of a system file, so
// eight bytes are checked at a time for anything at or below the space character.
inline size_t bareLength(const char* p, size_t n) {
  size_t i = 0;
  while (i + 8 <= n) {
    std::uint64_t x = load8(p + i);
    std::uint64_t low = (x - 0x21 * kOnes) & ~x & kHighs;  // bytes below '!'
    if (low) {
      i += firstMarked(low);
      break;
    }
    i += 8;
  }
  while (i < n && !kBlankTable[static_cast<unsigned char>(p[i])]) ++i;
  return i;
}

// Length of a quoted token including both quotes; an unclosed quote runs to the end.
inline size_t quotedLength(const char* p, size_t n) {
  size_t i = 1;
  for (;;) {
    while (i + 8 <= n) {
      std::uint64_t x = load8(p + i);
      std::uint64_t marks = zeroBytes(x ^ ('"' * kOnes)) | zeroBytes(x ^ ('\\' * kOnes));
      if (marks) {
        i += firstMarked(marks);
        break;
      }
      i += 8;
    }
    while (i < n && p[i] != '"' && p[i] != '\\') ++i;
    if (i >= n) return n;
    if (p[i] == '"') return i + 1;
    i += 2;  // an escaped character
    if (i >= n) return n;
  }
}

// Marks the bytes up to '"': white space, '"', and the rare '!' or control character, which
// a byte-by-byte look sorts out.
inline std::uint64_t quoteSuspects(std::uint64_t x) { return (x - 0x23 * kOnes) & ~x & kHighs; }

// True when a field cannot be written bare: it is empty, or holds white space or a double
// quote. Eight bytes are looked at a time; control characters other than white space, which
// are rare, are sorted out a byte at a time.
inline bool needsQuotes(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  if (n == 0) return true;
  size_t from = n;  // where the exact look starts; n when no word was suspect
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
      if (quoteSuspects(load8(p + i))) break;
    // The last word overlaps the ones before, so no byte is left for a loop.
    if (i + 8 <= n)
      from = i;
    else if (i < n && quoteSuspects(load8(p + n - 8)))
      from = n - 8;
  } else {
    from = 0;
  }
  for (size_t i = from; i < n; ++i) {
    auto c = static_cast<unsigned char>(p[i]);
    if (c == '"' || kBlankTable[c]) return true;
  }
  return false;
}

}  // namespace scan_detail

class TokenScanner {
 public:
  explicit TokenScanner(std::string_view line) : rest_(line) {}

  bool atEnd() {
    skipBlanks();
    return rest_.empty();
  }
  // The next token as written (quotes included); false at the end of the line.
  bool nextRaw(std::string_view* token) {
    skipBlanks();
    if (rest_.empty()) {
      *token = {};
      return false;
    }
    size_t end = rest_[0] == '"' ? scan_detail::quotedLength(rest_.data(), rest_.size())
                                 : scan_detail::bareLength(rest_.data(), rest_.size());
    *token = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return true;
  }
  // The next token unquoted into *out; an absent token gives "" and false.
  bool nextString(std::string* out);
  // The next token unquoted, as a view into the line or, when escapes had to be undone, into
  // *scratch (valid until the next call with the same scratch).
  bool nextView(std::string_view* out, std::string* scratch) {
    std::string_view raw;
    if (!nextRaw(&raw)) {
      *out = {};
      return false;
    }
    if (raw[0] != '"') {
      *out = raw;
      return true;
    }
    if (raw.size() == 2 && raw[1] == '"') {  // "" ends every line of a document without links
      *out = raw.substr(1, 0);
      return true;
    }
    return unquoteToken(raw, out, scratch);
  }
  // The next token as an integer; an absent or malformed token gives 0 and false.
  bool nextInt(long long* out) { return nextNumber(out); }
  bool nextInt(int* out) { return nextNumber(out); }
  bool nextUnsigned(std::uint64_t* out) { return nextNumber(out); }
  // What is left of the line, trimmed.
  std::string_view rest();

 private:
  void skipBlanks() {
    size_t i = 0;
    while (i < rest_.size() && scan_detail::kBlankTable[static_cast<unsigned char>(rest_[i])]) ++i;
    rest_.remove_prefix(i);
  }
  static bool unquoteToken(std::string_view raw, std::string_view* out, std::string* scratch);
  // Numbers are a third of a system file's fields: plain decimal tokens are read in the same
  // pass that finds their end; anything else goes through from_chars on the whole token.
  template <typename T>
  bool nextNumber(T* out) {
    *out = 0;
    skipBlanks();
    const char* p = rest_.data();
    size_t n = rest_.size();
    size_t i = 0;
    bool negative = false;
    if constexpr (std::is_signed_v<T>) {
      if (n > 0 && p[0] == '-') {
        negative = true;
        i = 1;
      }
    }
    size_t first = i;
    std::uint64_t v = 0;
    // Time stamps have ten digits: the first eight in one step when all eight are digits.
    if constexpr (std::endian::native == std::endian::little) {
      if (n - i >= 8) {
        std::uint64_t x = scan_detail::load8(p + i);
        if (scan_detail::allDigits(x)) {
          v = scan_detail::eightDigits(x);
          i += 8;
        }
      }
    }
    while (i < n && i - first < 18 && static_cast<unsigned char>(p[i] - '0') < 10)
      v = v * 10 + static_cast<unsigned>(p[i++] - '0');
    size_t digits = i - first;
    if (digits > 0 && digits < 18 &&
        (i == n || scan_detail::kBlankTable[static_cast<unsigned char>(p[i])])) {
      rest_.remove_prefix(i);
      using Limits = std::numeric_limits<T>;
      if (negative) {
        if (v > static_cast<std::uint64_t>(Limits::max()) + 1) return false;
        *out = static_cast<T>(-static_cast<long long>(v));
        return true;
      }
      if (v > static_cast<std::uint64_t>(Limits::max())) return false;
      *out = static_cast<T>(v);
      return true;
    }
    std::string_view raw;
    if (!nextRaw(&raw)) return false;
    T parsed = 0;
    auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), parsed);
    if (ec != std::errc() || end != raw.data() + raw.size()) return false;
    *out = parsed;
    return true;
  }

  std::string_view rest_;
};

}  // namespace krv
