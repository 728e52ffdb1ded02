// Opening a packed system: the ".tgz" archive is unpacked into a new directory beside it and the
// system file inside is the one to open. Every entry is checked before anything is written, and
// the files are written by us, not by tar, so a crafted archive cannot reach outside the new
// directory: absolute paths, ".." steps, links that lead out, devices and pipes refuse the whole
// archive.
#pragma once

#include <string>

namespace krv {

inline bool isPackedSystem(const std::string& path) { return path.ends_with(".tgz"); }

// Unpacks archive (decompressed by the Trellisor*Pack*GzipCommand) into a new directory beside
// it, named after it ("demo.tgz" into "demo", else "demo-2" ...). *systemFile gets the system
// file inside (the one named after the archive, else the only one, else the first by name) and
// *directory the new directory. False with *err when the archive is refused or cannot be read;
// nothing is left behind then.
[[nodiscard]] bool unpackSystemArchive(const std::string& archive, std::string* systemFile,
                                       std::string* directory, std::string* err);

}  // namespace krv
