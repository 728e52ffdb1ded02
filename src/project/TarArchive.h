// The entries of a tar archive read from its bytes in memory: POSIX ustar headers, with the GNU
// long-name records and the pax path records that tar writes for names too long for a header.
//
// Header block (512 bytes; numbers are octal text, or base-256 when the first byte has its top
// bit set):
//   offset  size  field
//   0       100   name            148  8    checksum (of the block, this field as blanks)
//   100     8     mode            156  1    type: '0' or NUL file, '1' hard link, '2' symbolic
//   124     12    size                      link, '5' directory, 'L'/'K' GNU long name/link of
//   136     12    modification time         the next entry, 'x' pax record, 'g' pax global
//   157     100   link target     257  6    "ustar" magic; then 345 155 name prefix
// The data follows in 512-byte blocks; two zero blocks (or the end) close the archive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

struct TarEntry {
  enum class Kind { kFile, kDirectory, kSymlink, kHardlink, kOther };
  std::string path;  // as the archive names it
  Kind kind = Kind::kOther;
  char typeFlag = '0';
  std::string linkTarget;  // links only
  unsigned mode = 0644;
  std::int64_t modified = 0;
  std::string_view data;  // files only: a view into the archive's bytes
};

// Reads every entry of bytes; false with *err on a damaged or truncated archive.
[[nodiscard]] bool readTarEntries(std::string_view bytes, std::vector<TarEntry>* entries,
                                  std::string* err);

// The cleaned form of an entry's path ("./a//b/" gives "a/b"); false with *why when the path is
// absolute, steps up with "..", or is empty.
[[nodiscard]] bool cleanArchivePath(std::string_view path, std::string* clean, std::string* why);

}  // namespace krv
