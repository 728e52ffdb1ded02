/*
 * Writes and reads the broker's text form of links. formatLinkText builds one, and parseLinkText
 * reads it back as two parenthesised endpoint groups and then two quoted fields. Each helper moves
 * a shared view of the remaining text forward only when its part reads. parseLinkList reads a
 * count and then that many links in a row.
 */
#include "links/LinkText.h"

#include <charconv>

#include "app/OutputStreams.h"
#include "links/EndpointLineForm.h"
#include "links/QuotedText.h"

namespace krv {

std::string formatLinkText(const LinkEndpoint& from, const LinkEndpoint& to, std::string_view name,
                           std::string_view comment) {
  std::string out = "(";
  appendEndpoint(out, from);
  out += ") (";
  appendEndpoint(out, to);
  out += ") ";
  out += quoteString(name, true);
  out += ' ';
  out += quoteString(comment, true);
  return out;
}

bool readGroup(std::string_view text, std::string_view* inner, size_t* used) {
  if (text.empty() || text[0] != '(') return false;
  // depth counts parentheses outside quotes. text[0] makes it 1, so the ')' that brings it back to
  // 0 is the match. For example, "(a (b) c) x" gives *inner "a (b) c" and *used 9.
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // A backslash inside quotes skips the next character, so an escaped quote does not end the
      // quoted part.
      if (c == '\\')
        ++i;
      else if (c == '"')
        quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      *inner = text.substr(1, i - 1);
      *used = i + 1;
      return true;
    }
  }
  return false;
}

namespace {

bool readEndpointGroup(std::string_view* rest, LinkEndpoint* endpoint, const char* which,
                       std::string* err) {
  std::string_view r = trimLeft(*rest);
  std::string_view inner;
  size_t used = 0;
  if (!readGroup(r, &inner, &used)) {
    *err = std::string("missing ") + which + " endpoint";
    return false;
  }
  std::string why;
  if (!parseEndpoint(inner, endpoint, &why)) {
    *err = std::string(which) + " endpoint: " + why;
    return false;
  }
  *rest = r.substr(used);
  return true;
}

bool readQuotedField(std::string_view* rest, std::string* out, const char* which,
                     std::string* err) {
  std::string_view r = trimLeft(*rest);
  size_t used = 0;
  if (r.empty() || r[0] != '"' || !readQuoted(r, out, &used)) {
    *err = std::string("missing quoted ") + which;
    return false;
  }
  *rest = r.substr(used);
  return true;
}

}  // namespace

bool parseLinkText(std::string_view text, LinkText* link, size_t* used, std::string* err) {
  std::string_view rest = text;
  // The parts are read in order, and the first failure stops the rest. *used counts from the start
  // of text, leading white space included.
  if (!readEndpointGroup(&rest, &link->from, "from", err) ||
      !readEndpointGroup(&rest, &link->to, "to", err) ||
      !readQuotedField(&rest, &link->name, "name", err) ||
      !readQuotedField(&rest, &link->comment, "comment", err))
    return false;
  *used = text.size() - rest.size();
  return true;
}

bool parseLinkList(std::string_view text, std::vector<LinkText>* links, std::string* err) {
  std::string_view rest = trimLeft(text);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  unsigned long count = 0;
  auto [p, ec] = std::from_chars(rest.data(), rest.data() + digits, count);
  // from_chars also fails on a count too large for unsigned long, and that case gets the same
  // message.
  if (digits == 0 || ec != std::errc() || p != rest.data() + digits) {
    *err = "missing link count";
    return false;
  }
  rest = rest.substr(digits);
  // *links is cleared only once the count reads, so a failing link leaves the ones before it in
  // *links.
  links->clear();
  for (unsigned long i = 0; i < count; ++i) {
    LinkText link;
    size_t used = 0;
    if (!parseLinkText(rest, &link, &used, err)) {
      *err = "link " + std::to_string(i + 1) + ": " + *err;
      return false;
    }
    links->push_back(std::move(link));
    rest = rest.substr(used);
  }
  // Only white space may follow the last link, so a count smaller than the number of links given
  // fails here.
  if (!trim(rest).empty()) {
    *err = "text after the last link";
    return false;
  }
  return true;
}

}  // namespace krv
