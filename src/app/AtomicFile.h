// Writes a whole file so that a crash leaves either the old or the new contents, never a torn
// file: a temporary file in the same directory is written, synced and renamed over the target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Replaces the file at path with contents. A symbolic link is followed, so the file it points
// to is replaced and the link stays. The permission bits of an existing file are kept; a new
// file gets 0666 less the umask. On failure *err holds the system's reason and the target is
// unchanged.
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::string_view contents,
                                       std::string* err);

// Removes the temporary files that earlier runs left beside path when they were stopped while
// writing it ("<name>.XXXXXX": regular files of this user, older than this process); returns
// the ones removed. Another running save's temporary file is younger, and stays.
std::vector<std::string> removeStaleTemporaries(const std::string& path);

// The steps of writeFileAtomically at which tests inject faults: the temporary file is written
// and synced; the rename is next; the rename is done and the directory sync is next.
enum class AtomicWriteStep { kTemporaryWritten, kBeforeRename, kBeforeDirectorySync };
// Asked at every step; false makes that step fail as a system call would. Null (the default)
// asks nothing. A probe may also end the process there, to stand for a crash.
using AtomicWriteProbe = bool (*)(AtomicWriteStep step);
void setAtomicWriteProbe(AtomicWriteProbe probe);

// The largest text file read whole (system, group, link and option files): a larger one is
// refused rather than read into memory.
inline constexpr std::uint64_t kMaxWholeFileBytes = std::uint64_t{1} << 30;

// Reads a whole regular file into *contents; false with the system's reason in *err (devices,
// pipes and directories are refused without waiting on them, and so is a file over maxBytes).
[[nodiscard]] bool readWholeFile(const std::string& path, std::string* contents, std::string* err,
                                 std::uint64_t maxBytes = kMaxWholeFileBytes);

// Opens a regular file for reading: the descriptor, or -1 with the system's reason in *err.
// Refuses devices, pipes, directories and a file over maxBytes as readWholeFile does; *size is
// the file's size at the open.
[[nodiscard]] int openRegularFile(const std::string& path, std::uint64_t* size, std::string* err,
                                  std::uint64_t maxBytes = kMaxWholeFileBytes);

// Whether the file at path holds exactly contents, compared a block at a time so that the old
// file is never read whole beside the new text.
bool fileHolds(const std::string& path, std::string_view contents);

}  // namespace krv
