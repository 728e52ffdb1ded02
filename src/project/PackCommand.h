// The "-pack" batch command: the system file, its group files, its link file and the documents
// the pack options select, packed with the tar and gzip commands into one compressed archive
// whose paths are relative to the system's directory, so that it unpacks anywhere.
#pragma once

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/OutputStreams.h"
#include "model/KRVSystem.h"
#include "options/OptionRecords.h"

namespace krv {

struct PackList {
  std::string base;                   // the system file's directory
  std::vector<std::string> files;     // relative to base, each once, in tree order
  std::vector<std::string> problems;  // files left out, one line each
};

// Whether the pack options take along a document of the given type.
bool packSelects(const PackOptions& options, int documentType, const std::string& file);

// The files of an archive of system: the system file, group files and link file (with
// PackArchiveKrv), the documents options select, and the files of base whose suffix is one of
// PackExtensions. A file outside base, or one that is missing, is a problem.
PackList collectPackFiles(const KRVSystem& system, const std::string& linkFile,
                          const PackOptions& options);

// Writes list into archive with the tar and gzip commands (no shell; the names go to tar on its
// standard input, separated by zero bytes). The archive replaces its target only when both
// commands succeeded.
[[nodiscard]] bool writePackArchive(const PackList& list, const std::string& archive,
                                    const std::string& tarCommand, const std::string& gzipCommand,
                                    std::string* err);

// "-pack [ARCHIVE] [SYSTEM.krv]": status 2 when the archive was written without problems.
int runPackCommand(const CommandLineResult& cmd, KWOutputStream& out, KWOutputStream& err);

}  // namespace krv
