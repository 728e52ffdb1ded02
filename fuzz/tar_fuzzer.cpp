// Tar archives from arbitrary bytes, as a packed system is read before it is unpacked: reading
// never fails hard, every file's data lies inside the input, and a cleaned path can never leave
// the directory it is unpacked into.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "project/TarArchive.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkClean(std::string_view path) {
  std::string clean, why, again;
  if (!krv::cleanArchivePath(path, &clean, &why)) return;
  check(!clean.empty() && clean.front() != '/' && clean.back() != '/');
  check(clean.find("//") == std::string::npos);
  check(clean != ".." && !clean.starts_with("../") && !clean.ends_with("/..") &&
        clean.find("/../") == std::string::npos);
  check(krv::cleanArchivePath(clean, &again, &why) && again == clean);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<krv::TarEntry> entries;
  std::string err;
  (void)krv::readTarEntries(bytes, &entries, &err);
  for (const krv::TarEntry& e : entries) {
    check(e.data.empty() || (e.data.data() >= bytes.data() &&
                             e.data.data() + e.data.size() <= bytes.data() + bytes.size()));
    checkClean(e.path);
    checkClean(e.linkTarget);
  }
  checkClean(bytes.substr(0, 300));
  return 0;
}
