/*
 * Parses a tar archive held in memory into a list of entries, and checks an archive path before it
 * is used. readTarEntries walks the bytes one 512-byte header at a time: checksumOk verifies each
 * header, and number reads its numeric fields. GNU 'L'/'K' records and pax 'x' records are not
 * entries themselves; they leave a long name or link in local state, which the next real entry
 * takes and clears. File entries keep views into the caller's bytes rather than copies, so those
 * bytes must outlive the entries. cleanArchivePath stands apart and works on any path string.
 */
#include "project/TarArchive.h"

#include <algorithm>

namespace krv {
namespace {

constexpr size_t kBlock = 512;
constexpr size_t kMaxEntries = 100000;

// Gives the text of a fixed-width header field, cut at its first NUL. A field that fills its whole
// width has no NUL: find gives npos, min keeps the size, and the field is taken whole.
std::string_view field(std::string_view block, size_t offset, size_t size) {
  std::string_view f = block.substr(offset, size);
  return f.substr(0, std::min(f.find('\0'), f.size()));
}

// Octal text (blanks and NULs around it allowed), or base-256 when the top bit is set.
bool number(std::string_view block, size_t offset, size_t size, std::int64_t* value) {
  std::string_view f = block.substr(offset, size);
  *value = 0;
  // Base-256 form: only a first byte of exactly 0x80 is accepted, and the remaining bytes are
  // big-endian digits. A 12-byte size field therefore carries up to 11 bytes of value.
  if (static_cast<unsigned char>(f[0]) & 0x80) {
    if (static_cast<unsigned char>(f[0]) != 0x80) return false;  // negative or too large
    for (size_t i = 1; i < f.size(); ++i) {
      // Stops before the shift by 8 could pass INT64_MAX.
      if (*value > (INT64_MAX >> 8)) return false;
      *value = (*value << 8) | static_cast<unsigned char>(f[i]);
    }
    return true;
  }
  // Octal form is leading blanks, then octal digits, then only blanks or NULs; for example "  755
  // \0" reads as 493.
  size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  bool digits = false;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '7'; ++i, digits = true) {
    // Stops before multiplying by 8 could pass INT64_MAX.
    if (*value > (INT64_MAX >> 3)) return false;
    *value = *value * 8 + (f[i] - '0');
  }
  for (; i < f.size(); ++i)
    if (f[i] != ' ' && f[i] != '\0') return false;
  // A field with no digits is accepted as 0 only when it holds nothing but blanks and NULs.
  return digits || f.find_first_not_of(std::string_view("\0 ", 2)) == std::string_view::npos;
}

// The checksum is the byte sum of the whole header with its eight checksum bytes counted as blanks
// (8 x 32 = 256), compared with the value stored in those same bytes.
bool checksumOk(std::string_view block) {
  std::int64_t stored = 0;
  if (!number(block, 148, 8, &stored)) return false;
  std::int64_t sum = 0;
  for (size_t i = 0; i < kBlock; ++i)
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
  return sum == stored;
}

// The "path" and "linkpath" of pax records "LEN key=value\n".
bool readPax(std::string_view data, std::string* path, std::string* link) {
  // Each record's length counts the record itself. For example, "12 path=a/b\n" is 12 bytes long:
  // blank is 2, and the record between the blank and the newline is "path=a/b".
  while (!data.empty()) {
    size_t blank = data.find(' ');
    // The decimal length must open the record and be at most 20 characters long.
    if (blank == std::string_view::npos || blank == 0 || blank > 20) return false;
    size_t length = 0;
    for (char c : data.substr(0, blank)) {
      if (c < '0' || c > '9') return false;
      length = length * 10 + static_cast<size_t>(c - '0');
    }
    // A length above blank+1 keeps the record size (length-blank-2) from going below zero. A
    // length running past the data, or not ending in a newline, makes the whole pax block damaged.
    if (length <= blank + 1 || length > data.size() || data[length - 1] != '\n') return false;
    std::string_view record = data.substr(blank + 1, length - blank - 2);
    size_t eq = record.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view key = record.substr(0, eq), value = record.substr(eq + 1);
    // A later record with the same key replaces an earlier one; other keys are skipped.
    if (key == "path") *path = value;
    if (key == "linkpath") *link = value;
    data.remove_prefix(length);
  }
  return true;
}

// Type '7' is read as a plain file; any flag without a case here becomes kOther.
TarEntry::Kind kindOf(char flag) {
  switch (flag) {
    case '0':
    case '\0':
    case '7':  // clang-format off
      return TarEntry::Kind::kFile;
    case '1': return TarEntry::Kind::kHardlink;
    case '2': return TarEntry::Kind::kSymlink;
    case '5': return TarEntry::Kind::kDirectory;
    default: return TarEntry::Kind::kOther;  // clang-format on
  }
}

}  // namespace

bool readTarEntries(std::string_view bytes, std::vector<TarEntry>* entries, std::string* err) {
  std::string longName, longLink;
  size_t at = 0;
  while (true) {
    // The clamp below keeps at within bytes, so this subtraction does not wrap. Less than a block
    // left counts as truncation, unless nothing is left at all.
    if (bytes.size() - at < kBlock) {
      if (at == bytes.size()) return true;  // ended without the closing blocks
      *err = "the archive is truncated";
      return false;
    }
    std::string_view block = bytes.substr(at, kBlock);
    // The first all-zero block ends reading; whatever follows it is ignored.
    if (block.find_first_not_of('\0') == std::string_view::npos) return true;
    if (!checksumOk(block)) {
      *err = "damaged header at byte " + std::to_string(at);
      return false;
    }
    std::int64_t size = 0, modified = 0, mode = 0;
    if (!number(block, 124, 12, &size) || !number(block, 136, 12, &modified) ||
        !number(block, 100, 8, &mode)) {
      *err = "damaged header at byte " + std::to_string(at);
      return false;
    }
    // at now points at the entry's data. number yields only non-negative values, so the unsigned
    // comparison below is exact.
    at += kBlock;
    if (static_cast<std::uint64_t>(size) > bytes.size() - at) {
      *err = "the archive is truncated";
      return false;
    }
    std::string_view data = bytes.substr(at, static_cast<size_t>(size));
    // Data is padded to whole blocks, so a size of 700 moves at by 1024. The clamp keeps at within
    // bytes when the padding of the last block is missing.
    at += (static_cast<size_t>(size) + kBlock - 1) / kBlock * kBlock;
    at = std::min(at, bytes.size());
    char flag = block[156];
    // These GNU records carry the next entry's name or link target as their data, up to the first
    // NUL; they add no entry themselves.
    if (flag == 'L' || flag == 'K') {
      (flag == 'L' ? longName : longLink) = std::string(data.substr(0, data.find('\0')));
      continue;
    }
    // Global 'g' records are checked, but their paths are dropped. Only 'x' records set the next
    // entry's names, and an empty value keeps a name set by an earlier record.
    if (flag == 'x' || flag == 'g') {
      std::string path, link;
      if (!readPax(data, &path, &link)) {
        *err = "damaged pax record before byte " + std::to_string(at);
        return false;
      }
      if (flag == 'x') {
        if (!path.empty()) longName = path;
        if (!link.empty()) longLink = link;
      }
      continue;
    }
    // The cap counts only real entries, not the name records before them.
    if (entries->size() >= kMaxEntries) {
      *err = "more than " + std::to_string(kMaxEntries) + " entries";
      return false;
    }
    TarEntry e;
    e.typeFlag = flag;
    e.kind = kindOf(flag);
    e.path = std::string(field(block, 0, 100));
    std::string_view prefix = field(block, 345, 155);
    // The prefix is joined only under the "ustar" magic; comparing five bytes matches the magic
    // whatever byte follows it.
    if (block.substr(257, 5) == "ustar" && !prefix.empty())
      e.path = std::string(prefix) + "/" + e.path;
    // A long name from an 'L' or pax record replaces both header fields. Both long names are
    // cleared below, so they apply to this entry only.
    if (!longName.empty()) e.path = std::move(longName);
    e.linkTarget = longLink.empty() ? std::string(field(block, 157, 100)) : std::move(longLink);
    longName.clear(), longLink.clear();
    // Only the permission, setuid, setgid and sticky bits are kept.
    e.mode = static_cast<unsigned>(mode) & 07777u;
    e.modified = modified;
    // Only files keep data, as a view into bytes; every other kind leaves data empty.
    if (e.kind == TarEntry::Kind::kFile) e.data = data;
    entries->push_back(std::move(e));
  }
}

// Rebuilds the path from its slash-separated steps. For "./a//b/" the steps are ".", "a", "" and
// "b"; the "." and the empty step are dropped, which gives "a/b".
bool cleanArchivePath(std::string_view path, std::string* clean, std::string* why) {
  clean->clear();
  if (path.starts_with("/")) {
    *why = "has an absolute path";
    return false;
  }
  while (!path.empty()) {
    size_t slash = std::min(path.find('/'), path.size());
    std::string_view step = path.substr(0, slash);
    path.remove_prefix(std::min(slash + 1, path.size()));
    if (step.empty() || step == ".") continue;
    // Any ".." fails, even one that an earlier step would balance, such as "a/../b".
    if (step == "..") {
      *why = "steps out of the directory with \"..\"";
      return false;
    }
    if (!clean->empty()) *clean += '/';
    *clean += step;
  }
  // A path made only of "." steps and slashes, such as "./", ends empty and fails.
  if (clean->empty()) {
    *why = "has an empty path";
    return false;
  }
  return true;
}

}  // namespace krv
