/*
 * Builds reply bodies, reads request parameters token by token, decodes whole parameter lists from
 * a one-letter layout, and keeps the number-keyed handler tables. ParameterReader wraps a
 * BodyReader and keeps only the first problem. Once a problem is stored, every later read or end()
 * returns false at once, so a handler can chain its reads and test only the last result.
 * decodeParameters drives a ParameterReader by the layout letters and fills RequestParams through
 * its friend access.
 */
#include "comm/RequestTable.h"

#include <cassert>
#include <cerrno>
#include <cstdlib>

namespace krv {

ServiceReply ServiceReply::failure(std::string_view text) {
  ServiceReply r(ReplyStatus::kFailure);
  r.text_ = text;
  return r;
}

ServiceReply ServiceReply::note(std::string_view text) {
  ServiceReply r(ReplyStatus::kNote);
  r.text_ = text;
  return r;
}

ServiceReply& ServiceReply::add(long long number) {
  tokens_.add(number);
  return *this;
}

ServiceReply& ServiceReply::add(std::string_view text, bool forceQuotes) {
  tokens_.add(text, forceQuotes);
  return *this;
}

ServiceReply& ServiceReply::addList(const std::vector<std::string>& items) {
  tokens_.addList(items);
  return *this;
}

// A status other than success ignores any added tokens and formats only the status and its text
// through replyBody. Success puts "0 " in front of whatever the BodyWriter collected.
std::string ServiceReply::body() const {
  if (status_ != ReplyStatus::kSuccess) return replyBody(status_, text_);
  return "0 " + tokens_.str();
}

// The first reason wins, so a later read cannot replace the reason the reply reports. It always
// returns false, so callers can write "return fail(...)".
bool ParameterReader::fail(std::string text) {
  if (error_.empty()) error_ = std::move(text);
  return false;
}

// Reads the next token; an unterminated string or the end is reported as the type's problem.
namespace {
enum class Got { kToken, kMissing, kUnterminated };
// The integer, unsigned and bool readers treat kUnterminated the same as a missing token.
// readString and readEnum report it separately.
Got nextToken(BodyReader& in, std::string* token) {
  switch (in.next(token)) {
    case BodyReader::Token::kOk:
      return Got::kToken;
    case BodyReader::Token::kEnd:
      return Got::kMissing;
    case BodyReader::Token::kUnterminated:
      break;
  }
  return Got::kUnterminated;
}

// strtoll must consume the whole token and stay in range. "12" passes. "12a", an empty token and a
// value beyond long long (ERANGE) fail.
bool parseDecimal(const std::string& token, long long* out) {
  if (token.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(token.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return false;
  *out = n;
  return true;
}
}  // namespace

bool ParameterReader::readInt(long long* out) {
  if (!error_.empty()) return false;
  std::string token;
  if (nextToken(in_, &token) != Got::kToken) return fail("Missing <integer> parameter");
  if (!parseDecimal(token, out)) return fail("Incorrect <integer> parameter");
  return true;
}

bool ParameterReader::readUnsigned(unsigned long long* out) {
  if (!error_.empty()) return false;
  std::string token;
  if (nextToken(in_, &token) != Got::kToken) return fail("missing <unsigned> parameter");
  long long n = 0;
  // The value is parsed as signed, so anything above LLONG_MAX is refused as illegal, and "-3" is
  // then refused as negative.
  if (!parseDecimal(token, &n)) return fail("illegal <unsigned> parameter");
  if (n < 0) return fail("negative <unsigned> parameter");
  *out = static_cast<unsigned long long>(n);
  return true;
}

bool ParameterReader::readBool(bool* out) {
  if (!error_.empty()) return false;
  std::string token;
  if (nextToken(in_, &token) != Got::kToken) return fail("missing <bool> parameter");
  // Only the exact tokens "0" and "1" count as booleans. "true" and "01" are refused.
  if (token != "0" && token != "1") return fail("illegal <boolean> parameter (must be 0 or 1)");
  *out = token == "1";
  return true;
}

bool ParameterReader::readString(std::string* out) {
  if (!error_.empty()) return false;
  switch (nextToken(in_, out)) {
    case Got::kToken:
      // A NUL byte (written \0) would cut the name short where it reaches the system, after
      // the handler checked the whole of it.
      if (out->find('\0') != std::string::npos) return fail("NUL byte in <string> parameter");
      return true;
    case Got::kMissing:
      return fail("missing <string> parameter");
    case Got::kUnterminated:
      break;
  }
  return fail("Unterminated <string> parameter");
}

bool ParameterReader::readEnum(std::span<const std::string_view> names, std::size_t* index) {
  if (!error_.empty()) return false;
  std::string token;
  switch (nextToken(in_, &token)) {
    case Got::kToken:
      break;
    case Got::kMissing:
      return fail("missing <enumerated> parameter");
    case Got::kUnterminated:
      return fail("illegal <enumerated> parameter '" + token + "'");
  }
  // The match is exact and case-sensitive. If a name appears twice, the first position is
  // returned.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != token) continue;
    *index = i;
    return true;
  }
  std::string expected;
  for (std::string_view name : names) expected += " " + std::string(name);
  // For example, names {"a","b"} and token "c" give "illegal <enumerated> parameter 'c'" followed
  // by "(expected one of a b)" on the next line.
  return fail("illegal <enumerated> parameter '" + token + "'\n(expected one of" + expected + ")");
}

// It passes only when the body is exhausted; expectedCount appears only in the message.
bool ParameterReader::end(int expectedCount) {
  if (!error_.empty()) return false;
  if (in_.atEnd()) return true;
  return fail("Too many arguments (expected " + std::to_string(expectedCount) + ")");
}

ServiceReply ParameterReader::badParameters() const {
  // With no recorded problem the reply text is just "Bad parameters".
  return ServiceReply::failure(error_.empty() ? "Bad parameters" : "Bad parameters\n" + error_);
}

bool decodeParameters(std::string_view layout, std::string_view body, RequestParams* out,
                      std::string* reason) {
  ParameterReader in(body);
  out->values_.clear();
  out->values_.reserve(layout.size());
  // The loop stops at the first failed read, and a value is pushed only after a successful one. An
  // unknown layout letter trips the assert in debug builds.
  for (char kind : layout) {
    RequestParams::Value v;
    unsigned long long u = 0;
    bool b = false;
    bool ok = false;
    switch (kind) {
      case 'i':
        ok = in.readInt(&v.number);
        break;
      case 'u':
        ok = in.readUnsigned(&u);
        // Unsigned values are stored in the signed field. readUnsigned never yields more than
        // LLONG_MAX, so the cast keeps the value.
        v.number = static_cast<long long>(u);
        break;
      case 'b':
        ok = in.readBool(&b);
        v.number = b ? 1 : 0;
        break;
      case 's':
        ok = in.readString(&v.text);
        break;
      default:
        assert(false && "unknown parameter kind in a request layout");
        break;
    }
    if (!ok) break;
    out->values_.push_back(std::move(v));
  }
  // The values reach the layout's size only when every read succeeded. end() then refuses trailing
  // tokens, so "sb" with body "x 1 2" fails with "Too many arguments (expected 2)".
  if (out->values_.size() == layout.size() && in.end(static_cast<int>(layout.size()))) return true;
  *reason = in.error();
  return false;
}

void ServiceRequestTable::addNotification(int number, NotificationHandler handler) {
  // A later handler for the same number replaces the earlier one.
  notes_.insert_or_assign(number, std::move(handler));
}

const NotificationHandler* ServiceRequestTable::findNotification(int number) const {
  auto it = notes_.find(number);
  return it == notes_.end() ? nullptr : &it->second;
}

void ServiceRequestTable::add(RequestEntry entry) {
  int number = entry.number;
  entries_.insert_or_assign(number, std::move(entry));
}

const RequestEntry* ServiceRequestTable::find(int number) const {
  auto it = entries_.find(number);
  return it == entries_.end() ? nullptr : &it->second;
}

// A number with no entry is never allowed while busy.
bool ServiceRequestTable::allowedWhileBusy(int number) const {
  const RequestEntry* e = find(number);
  return e && e->allowedWhileBusy;
}

}  // namespace krv
