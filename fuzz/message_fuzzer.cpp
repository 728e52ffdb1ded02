// Arbitrary bytes as broker messages: the framing of the client (header, length limit, body)
// and the body tokens and replies read from what arrives.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"
#include "comm/MessageHeader.h"
#include "comm/ViroDezaduClient.h"

namespace {
void readBody(std::string_view body) {
  krv::BodyReader in(body);
  std::string token;
  long long n = 0;
  for (int i = 0; i < 4096; ++i) {
    if (in.readInt(&n)) continue;
    if (in.next(&token) != krv::BodyReader::Token::kOk) break;
  }
  (void)krv::readReply(body);
  (void)krv::readReply(body, 2);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readBody(bytes);
  if (size < krv::kHeaderSize) return 0;
  krv::MessageHeader h =
      krv::decodeHeader(std::span<const std::uint8_t, krv::kHeaderSize>(data, krv::kHeaderSize));
  (void)krv::messageClass(h.message);
  (void)krv::messageNames().name(h.message);

  // The same bytes through the client's framing, as if the broker had sent them.
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  if (::write(fds[1], data, size) != static_cast<ssize_t>(size)) {
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
  }
  ::close(fds[1]);
  krv::ViroDezaduClient client;
  client.setMaxMessageLength(1 << 16);
  client.adopt(fds[0], 1);
  krv::Message m;
  while (client.receive(0, &m) == 0) readBody(m.body);
  return 0;
}
