// Link files and endpoint lines from arbitrary bytes: reading never fails hard, and what is
// read writes out as a fixed point (write, read back, write again gives the same text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "links/EndpointLineForm.h"
#include "links/LinkFile.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void endpointLine(std::string_view text) {
  krv::LinkEndpoint e;
  std::string err;
  if (!krv::parseEndpoint(text, &e, &err)) return;
  krv::LinkEndpoint back;
  std::string line = krv::formatEndpoint(e);
  check(krv::parseEndpoint(line, &back, &err));
  check(krv::formatEndpoint(back) == line);
}

void linkFile(std::string_view text, bool merge) {
  const krv::EndpointPaths paths{"/base/dir", false};
  krv::KWStringOutputStream log;
  std::string err;
  krv::LinkModel model;
  if (merge) {
    // Merged into an empty model the file loses its duplicates; merging what it then holds
    // into it again changes nothing.
    if (!krv::readLinkFile(text, true, model, paths, "fuzz.sli", log, &err)) return;
    std::string once = krv::writeLinkFile(model, paths);
    check(krv::readLinkFile(once, true, model, paths, "fuzz.sli", log, &err));
    check(krv::writeLinkFile(model, paths) == once);
    return;
  }
  if (!krv::readLinkFile(text, false, model, paths, "fuzz.sli", log, &err)) return;
  std::string first = krv::writeLinkFile(model, paths);
  krv::LinkModel back;
  check(krv::readLinkFile(first, false, back, paths, "fuzz.sli", log, &err));
  check(krv::writeLinkFile(back, paths) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the entry point; the rest is the input.
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      endpointLine(text);
      break;
    case 1:
      linkFile(text, false);
      break;
    default:
      linkFile(text, true);
  }
  return 0;
}
