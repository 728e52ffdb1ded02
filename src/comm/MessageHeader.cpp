/*
 * Packs and unpacks the 20-byte broker header as five 32-bit fields, most significant byte first,
 * and builds the time-of-day field from the local clock.
 */
#include "comm/MessageHeader.h"

#include <sys/time.h>

#include <ctime>

namespace krv {
namespace {
// The bytes come out in the same order on every host: 0x01020304 is written as 01 02 03 04.
void put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
std::uint32_t get32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
}  // namespace

void encodeHeader(const MessageHeader& h, std::span<std::uint8_t, kHeaderSize> out) {
  put32(&out[0], h.message);
  put32(&out[4], h.length);
  put32(&out[8], h.sender);
  put32(&out[12], h.receiver);
  put32(&out[16], h.time);
}

MessageHeader decodeHeader(std::span<const std::uint8_t, kHeaderSize> in) {
  return MessageHeader{get32(&in[0]), get32(&in[4]), get32(&in[8]), get32(&in[12]), get32(&in[16])};
}

// Each unit keeps its own decimal digits. For example, 13:45:07.250 gives 13*10000000 + 45*100000
// + 7*1000 + 250 = 134507250. The largest value, 23:59:59.999, is 235959999, which fits in 32
// bits.
std::uint32_t timeField(int hour, int minute, int second, int millisecond) {
  return static_cast<std::uint32_t>(hour) * 10000000u +
         static_cast<std::uint32_t>(minute) * 100000u + static_cast<std::uint32_t>(second) * 1000u +
         static_cast<std::uint32_t>(millisecond);
}

std::uint32_t timeFieldNow() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::tm tm{};
  time_t secs = tv.tv_sec;
  ::localtime_r(&secs, &tm);
  // Milliseconds are the microsecond part of gettimeofday divided by 1000, so they are truncated.
  // The hour is local time from localtime_r.
  return timeField(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

}  // namespace krv
