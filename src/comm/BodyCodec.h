// The text encoding of message bodies: tokens each followed by one blank, integers in decimal,
// strings bare or in double quotes with '"' and '\' escaped, lists as a count and the elements.
// On the wire a text body carries its terminating NUL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// A string as a body token: bare when it can stand so, else quoted with '"' and '\' escaped
// and a NUL byte written as \0 (a raw NUL would end the body text).
std::string quoteBodyString(std::string_view text, bool forceQuotes = false);

class BodyWriter {
 public:
  BodyWriter& add(long long number);
  BodyWriter& add(std::string_view text, bool forceQuotes = false);
  BodyWriter& addList(const std::vector<std::string>& items);
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

class BodyReader {
 public:
  enum class Token { kOk, kEnd, kUnterminated };

  // The text up to the first NUL (a wire body carries one).
  explicit BodyReader(std::string_view body);

  // Skips white space, then reads a quoted string (escapes undone, \0 a NUL byte) or a bare
  // word.
  Token next(std::string* out);
  // A decimal integer token; false at the end or when the token is not a number.
  [[nodiscard]] bool readInt(long long* out);
  bool atEnd();
  std::string_view rest() const { return text_.substr(pos_); }

 private:
  void skipSpace();
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The body text of a wire body: everything before the first NUL.
std::string_view bodyText(std::string_view wireBody);

// Reply status tokens.
enum class ReplyStatus : int {
  kSuccess = 0,
  kRefused = 1,
  kFailure = 2,
  kNote = 3,
  kUnreadable = 4
};

struct Reply {
  ReplyStatus status = ReplyStatus::kUnreadable;
  std::string text;                 // status 1, 2, 3 and 4
  std::vector<std::string> tokens;  // status 0: the result tokens
};

// Reads a reply body. expectedTokens < 0 accepts any number of result tokens; a body that cannot
// be read becomes status 4 with "Error parsing reply: " and the reason.
Reply readReply(std::string_view body, int expectedTokens = -1);

// Body builders of the replies every tool sends.
std::string replyBody(ReplyStatus status, std::string_view text);

}  // namespace krv
