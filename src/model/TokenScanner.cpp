/*
 * Trims text, undoes backslash escapes, and unquotes tokens, either into a caller's string or as a
 * view into the line. A copy into the caller's scratch buffer is made only when escapes have to be
 * undone.
 */
#include "model/TokenScanner.h"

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
    // A backslash makes the next character literal, e.g. a\"b gives a"b; a lone backslash at the
    // very end is kept as it is.
    if (c == '\\' && i + 1 < text.size()) c = text[++i];
    out->push_back(c);
  }
}

std::string_view unquoteValue(std::string_view text, std::string* scratch) {
  // Both quotes are needed: a lone quote or an unclosed quoted value comes back untouched, quotes
  // included.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
  std::string_view inner = text.substr(1, text.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner;
  unescapeInto(inner, scratch);
  return *scratch;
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
  // An unclosed quote, which quotedLength runs to the end of the line, keeps everything after the
  // opening quote; a token that is only a quote gives "".
  if (!inner.empty() && inner.back() == '"' && raw.size() >= 2) inner.remove_suffix(1);
  if (inner.find('\\') == std::string_view::npos)
    out->assign(inner);
  else
    unescapeInto(inner, out);
  return true;
}

bool TokenScanner::unquoteToken(std::string_view raw, std::string_view* out, std::string* scratch) {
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

std::string_view TokenScanner::rest() { return trimView(rest_); }

}  // namespace krv
