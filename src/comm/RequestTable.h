// The requests a tool serves (ServiceRequestTable): number, whether it may be served while the
// application is busy, and the handler. A handler returns the reply itself, so every request served
// from the table is answered exactly once, whatever path the handler takes.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comm/BodyCodec.h"

namespace krv {

// One incoming request as its handler sees it.
struct ServiceRequest {
  int number = 0;
  int sender = 0;
  std::string_view body;  // the body text, without the wire NUL
};

// The reply to one request: a status and, for success, the result tokens.
class [[nodiscard]] ServiceReply {
 public:
  // Status 0; add the result tokens to it.
  static ServiceReply ok() { return ServiceReply(ReplyStatus::kSuccess); }
  static ServiceReply failure(std::string_view text);
  // Status 3: done, with a note for the requester.
  static ServiceReply note(std::string_view text);

  ServiceReply& add(long long number);
  ServiceReply& add(std::string_view text, bool forceQuotes = false);
  ServiceReply& addBool(bool value) { return add(value ? 1 : 0); }
  ServiceReply& addList(const std::vector<std::string>& items);

  // The reply body text ("0 a b ", "2 \"why\" ").
  std::string body() const;

 private:
  explicit ServiceReply(ReplyStatus status) : status_(status) {}
  ReplyStatus status_;
  BodyWriter tokens_;
  std::string text_;
};

// Reads a request's parameters in order. The first problem is kept; badParameters() turns it
// into the reply ("Bad parameters" and the reason).
class ParameterReader {
 public:
  explicit ParameterReader(std::string_view body) : in_(body) {}

  bool readInt(long long* out);
  bool readUnsigned(unsigned long long* out);
  bool readBool(bool* out);
  bool readString(std::string* out);
  // A name of names, written as it stands; *index is its position in names.
  bool readEnum(std::span<const std::string_view> names, std::size_t* index);
  // True when nothing follows the expected count of parameters.
  bool end(int expectedCount);
  // True when no parameter follows; never a problem of its own (for an optional last one).
  bool atEnd() { return in_.atEnd(); }

  const std::string& error() const { return error_; }
  ServiceReply badParameters() const;

 private:
  bool fail(std::string text);
  BodyReader in_;
  std::string error_;
};

// The parameters of one request, decoded by its layout: one letter per parameter, 'i' int,
// 'u' unsigned, 'b' bool, 's' string ("sb": a string, then a bool).
class RequestParams {
 public:
  long long integer(std::size_t i) const { return values_.at(i).number; }
  unsigned long long natural(std::size_t i) const {
    return static_cast<unsigned long long>(values_.at(i).number);
  }
  bool flag(std::size_t i) const { return values_.at(i).number != 0; }
  const std::string& text(std::size_t i) const { return values_.at(i).text; }
  std::size_t size() const { return values_.size(); }

 private:
  friend bool decodeParameters(std::string_view, std::string_view, RequestParams*, std::string*);
  struct Value {
    long long number = 0;
    std::string text;
  };
  std::vector<Value> values_;
};

// Reads body by layout. False with the reason (the text that follows "Bad parameters") at the
// first parameter that is missing or malformed, or when more follow than the layout holds.
[[nodiscard]] bool decodeParameters(std::string_view layout, std::string_view body,
                                    RequestParams* out, std::string* reason);

using RequestHandler = std::function<ServiceReply(const ServiceRequest& request)>;
// A notification acted on: number, sender and body text.
using NotificationHandler = std::function<void(const ServiceRequest& note)>;

struct RequestEntry {
  int number = 0;
  bool allowedWhileBusy = false;
  RequestHandler handler;
};

class ServiceRequestTable {
 public:
  // Adds an entry; a later entry for the same number replaces the earlier one.
  void add(RequestEntry entry);
  void remove(int number) { entries_.erase(number); }
  const RequestEntry* find(int number) const;
  bool allowedWhileBusy(int number) const;

  // The notifications the application acts on; a later handler for a number replaces one.
  void addNotification(int number, NotificationHandler handler);
  const NotificationHandler* findNotification(int number) const;

 private:
  std::map<int, RequestEntry> entries_;
  std::map<int, NotificationHandler> notes_;
};

}  // namespace krv
