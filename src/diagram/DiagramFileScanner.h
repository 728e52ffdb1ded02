// Finding the diagram files of directories: every regular file that opens as a storage file is
// recorded with its name, type, version, encoding and heading; other files are passed over.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagram/Storage.h"

namespace krv {

struct DiagramFileInfo {
  std::string path;
  std::string name;
  int type = 0;  // DiagramTypeCode
  int version = 0;
  StorageEncoding encoding = StorageEncoding::kBinary;
  std::optional<std::string> heading;
};

struct DiagramFileFilter {
  int type = 0;
  std::string name;  // empty: any name; otherwise compared without regard to case
};

// The information of one file; false when it is not a diagram storage file.
[[nodiscard]] bool readDiagramFileInfo(const std::string& path, DiagramFileInfo* info);

// Scans directory, then each directory of searchList, in order; the entries of a directory in
// name order. A directory that cannot be opened ends the scan with 2010 (the first) or 2011
// (a later one), recording the system error with its path; no directory is 2120.
[[nodiscard]] StorageStatus scanDiagramFiles(const std::string& directory,
                                             const std::vector<std::string>& searchList,
                                             const DiagramFileFilter* filter,
                                             std::vector<DiagramFileInfo>* files);

}  // namespace krv
