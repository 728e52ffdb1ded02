/*
 * Encodes and decodes text message bodies. BodyWriter appends tokens, each followed by a blank;
 * BodyReader walks the body text one token at a time; readReply turns a reply body into a status
 * with either a text or a list of result tokens. Strings without a NUL go to quoteString, while
 * strings with one are quoted here with \0, because the reader stops at the first raw NUL.
 */
#include "comm/BodyCodec.h"

#include <cerrno>
#include <cstdlib>

#include "app/OutputStreams.h"

namespace krv {
namespace {
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

std::string quoteBodyString(std::string_view text, bool forceQuotes) {
  if (text.find('\0') == std::string_view::npos) return quoteString(text, forceQuotes);
  std::string out;
  out.reserve(text.size() + 8);
  out.push_back('"');
  for (char c : text) {
    if (c == '\0') {
      out += "\\0";
      continue;
    }
    // Inside the quotes only '"' and '\' get a backslash, so the bytes a, NUL, quote, b become
    // "a\0\"b".
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

BodyWriter& BodyWriter::add(long long number) {
  text_ += std::to_string(number);
  text_.push_back(' ');
  return *this;
}

BodyWriter& BodyWriter::add(std::string_view text, bool forceQuotes) {
  text_ += quoteBodyString(text, forceQuotes);
  text_.push_back(' ');
  return *this;
}

// A list is its count followed by each element, so two strings give the token 2 and then the two
// strings.
BodyWriter& BodyWriter::addList(const std::vector<std::string>& items) {
  add(static_cast<long long>(items.size()));
  for (const std::string& s : items) add(s);
  return *this;
}

std::string_view bodyText(std::string_view wireBody) {
  std::size_t nul = wireBody.find('\0');
  return nul == std::string_view::npos ? wireBody : wireBody.substr(0, nul);
}

BodyReader::BodyReader(std::string_view body) : text_(bodyText(body)) {}

void BodyReader::skipSpace() {
  while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
}

bool BodyReader::atEnd() {
  skipSpace();
  return pos_ >= text_.size();
}

// A bare word runs to the next white space and keeps any quotes or backslashes inside it. A quoted
// string has its escapes undone, with \0 giving a NUL. When there is no closing quote the reader
// moves to the end and returns kUnterminated with an empty out, so later calls return kEnd.
BodyReader::Token BodyReader::next(std::string* out) {
  out->clear();
  skipSpace();
  if (pos_ >= text_.size()) return Token::kEnd;
  if (text_[pos_] != '"') {
    std::size_t start = pos_;
    while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
    out->assign(text_.substr(start, pos_ - start));
    return Token::kOk;
  }
  for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
    char c = text_[i];
    if (c == '"') {
      pos_ = i + 1;
      return Token::kOk;
    }
    if (c == '\\') {
      if (++i >= text_.size()) break;
      c = text_[i] == '0' ? '\0' : text_[i];
    }
    out->push_back(c);
  }
  pos_ = text_.size();
  out->clear();
  return Token::kUnterminated;
}

// On any failure the position goes back to where it was, so the caller can read the same token
// another way; a token such as "12x", or one outside the range of long long, is refused.
bool BodyReader::readInt(long long* out) {
  std::size_t save = pos_;
  std::string token;
  if (next(&token) != Token::kOk || token.empty()) {
    pos_ = save;
    return false;
  }
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(token.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) {
    pos_ = save;
    return false;
  }
  *out = n;
  return true;
}

namespace {
Reply unreadable(std::string_view why) {
  Reply r;
  r.status = ReplyStatus::kUnreadable;
  r.text = "Error parsing reply: ";
  r.text += why;
  return r;
}
}  // namespace

// The first token must be a status from 0 to 3, so 4 never comes from a body. Any status other
// than 0 needs exactly one string token: 1 "Locked" gives kRefused with the text Locked. Status 0
// collects the remaining tokens and fails once more than expectedTokens have been seen.
Reply readReply(std::string_view body, int expectedTokens) {
  BodyReader in(body);
  long long status = 0;
  if (!in.readInt(&status)) return unreadable("missing status");
  if (status < 0 || status > 3) return unreadable("illegal status " + std::to_string(status));
  Reply r;
  r.status = static_cast<ReplyStatus>(status);
  std::string token;
  if (r.status != ReplyStatus::kSuccess) {
    BodyReader::Token t = in.next(&token);
    if (t == BodyReader::Token::kUnterminated) return unreadable("Unterminated <string> parameter");
    if (t == BodyReader::Token::kEnd) return unreadable("missing <string> parameter");
    r.text = token;
    if (!in.atEnd()) return unreadable("Too many arguments (expected 1)");
    return r;
  }
  for (;;) {
    BodyReader::Token t = in.next(&token);
    if (t == BodyReader::Token::kEnd) break;
    if (t == BodyReader::Token::kUnterminated) return unreadable("Unterminated <string> parameter");
    if (expectedTokens >= 0 && static_cast<int>(r.tokens.size()) == expectedTokens)
      return unreadable("Too many arguments (expected " + std::to_string(expectedTokens) + ")");
    r.tokens.push_back(token);
  }
  return r;
}

std::string replyBody(ReplyStatus status, std::string_view text) {
  BodyWriter w;
  // The status is written as a number and the text as one string token, which is the shape
  // readReply expects for statuses other than 0.
  w.add(static_cast<long long>(status));
  // A refusal always carries its text in quotes.
  w.add(text, status == ReplyStatus::kRefused);
  return w.str();
}

}  // namespace krv
