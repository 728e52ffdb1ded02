#include "model/TokenScanner.h"

#include <array>
#include <charconv>
#include <limits>

namespace krv {

std::string_view trimView(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

void unescapeInto(std::string_view text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) c = text[++i];
    out->push_back(c);
  }
}

std::string_view unquoteValue(std::string_view text, std::string* scratch) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
  std::string_view inner = text.substr(1, text.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner;
  unescapeInto(inner, scratch);
  return *scratch;
}

void TokenScanner::skipBlanks() {
  size_t i = 0;
  while (i < rest_.size() && isBlank(rest_[i])) ++i;
  rest_.remove_prefix(i);
}

bool TokenScanner::atEnd() {
  skipBlanks();
  return rest_.empty();
}

bool TokenScanner::nextRaw(std::string_view* token) {
  skipBlanks();
  if (rest_.empty()) {
    *token = {};
    return false;
  }
  size_t end = 0;
  if (rest_[0] == '"') {
    end = 1;
    while (end < rest_.size() && rest_[end] != '"') end += rest_[end] == '\\' ? 2 : 1;
    end = end < rest_.size() ? end + 1 : rest_.size();  // an unclosed quote runs to the end
  } else {
    // Bare tokens are most of a system file; a table beats six comparisons per character.
    static constexpr auto kBlank = [] {
      std::array<bool, 256> t{};
      for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) t[c] = true;
      return t;
    }();
    const char* p = rest_.data();
    size_t n = rest_.size();
    while (end < n && !kBlank[static_cast<unsigned char>(p[end])]) ++end;
  }
  *token = rest_.substr(0, end);
  rest_.remove_prefix(end);
  return true;
}

bool TokenScanner::nextString(std::string* out) {
  std::string_view raw;
  if (!nextRaw(&raw)) {
    out->clear();
    return false;
  }
  if (raw[0] != '"') {
    out->assign(raw);
    return true;
  }
  std::string_view inner = raw.substr(1);
  if (!inner.empty() && inner.back() == '"' && raw.size() >= 2) inner.remove_suffix(1);
  if (inner.find('\\') == std::string_view::npos)
    out->assign(inner);
  else
    unescapeInto(inner, out);
  return true;
}

bool TokenScanner::nextView(std::string_view* out, std::string* scratch) {
  std::string_view raw;
  if (!nextRaw(&raw)) {
    *out = {};
    return false;
  }
  if (raw[0] != '"') {
    *out = raw;
    return true;
  }
  std::string_view inner = raw.substr(1);
  if (!inner.empty() && inner.back() == '"' && raw.size() >= 2) inner.remove_suffix(1);
  if (inner.find('\\') == std::string_view::npos) {
    *out = inner;
    return true;
  }
  unescapeInto(inner, scratch);
  *out = *scratch;
  return true;
}

bool TokenScanner::nextInt(long long* out) {
  std::string_view raw;
  *out = 0;
  if (!nextRaw(&raw)) return false;
  long long v = 0;
  auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
  if (ec != std::errc() || p != raw.data() + raw.size()) return false;
  *out = v;
  return true;
}

bool TokenScanner::nextInt(int* out) {
  long long v = 0;
  bool ok = nextInt(&v);
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) {
    v = 0;
    ok = false;
  }
  *out = static_cast<int>(v);
  return ok;
}

bool TokenScanner::nextUnsigned(std::uint64_t* out) {
  std::string_view raw;
  *out = 0;
  if (!nextRaw(&raw)) return false;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
  if (ec != std::errc() || p != raw.data() + raw.size()) return false;
  *out = v;
  return true;
}

std::string_view TokenScanner::rest() { return trimView(rest_); }

}  // namespace krv
