// The requests a tool serves (ServiceRequestTable): number, whether it may be served while the
// application is busy, and the handler. A handler returns the reply itself, so every request served
// from the table is answered exactly once, whatever path the handler takes.
#pragma once

#include <functional>
#include <map>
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
  // True when nothing follows the expected count of parameters.
  bool end(int expectedCount);

  const std::string& error() const { return error_; }
  ServiceReply badParameters() const;

 private:
  bool fail(std::string text);
  BodyReader in_;
  std::string error_;
};

using RequestHandler = std::function<ServiceReply(const ServiceRequest& request)>;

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

 private:
  std::map<int, RequestEntry> entries_;
};

}  // namespace krv
