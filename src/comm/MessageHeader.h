// The fixed header in front of every broker message, and the time-of-day field.
//
//   offset  size  field     content (unsigned, most significant byte first)
//   0       4     message   catalogue number
//   4       4     length    body bytes that follow (0 = no body; text bodies count their NUL)
//   8       4     sender    process id until the handshake, then the id the broker granted
//   12      4     receiver  addressed client; 0 for a broadcast and for the broker itself
//   16      4     time      hour*10000000 + minute*100000 + second*1000 + millisecond
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace krv {

constexpr std::size_t kHeaderSize = 20;
// Messages beyond this length are refused (1017) instead of being allocated.
constexpr std::uint32_t kDefaultMaxMessageLength = 16u * 1024 * 1024;

struct MessageHeader {
  std::uint32_t message = 0;
  std::uint32_t length = 0;
  std::uint32_t sender = 0;
  std::uint32_t receiver = 0;
  std::uint32_t time = 0;
};

void encodeHeader(const MessageHeader& h, std::span<std::uint8_t, kHeaderSize> out);
MessageHeader decodeHeader(std::span<const std::uint8_t, kHeaderSize> in);

std::uint32_t timeField(int hour, int minute, int second, int millisecond);
// The time field for the current local time.
std::uint32_t timeFieldNow();

}  // namespace krv
