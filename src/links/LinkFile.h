// The link file ("*.sli") of a system: its endpoints and links as text.
//
//   [ENDPOINTS]                    older files: "Endpoints:"
//   1 (SDL, a.ssy, 12) "Start" 3   number and endpoint line form, numbers from 1
//   2 (TEXT, notes.txt) "see" 7
//   [LINKS]                        older files: "Links:"
//   1 2 "implements"               from number, to number, quoted name
//   "first line                    quoted comment; a quoted name or comment runs over
//   second line"                   several lines until its closing quote
//
// Lines are trimmed and empty lines skipped. A local link file is "[LOCALLINKFILE]" followed by
// the lines of the model's local list. Endpoint files are stored relative to the system's path
// base, like the document paths of the system file, and read back as full paths.
#pragma once

#include <string>
#include <string_view>

#include "app/OutputStreams.h"
#include "links/LinkModel.h"

namespace krv {

// How endpoint files are stored: relative to base, or as they are when absolute is set. Paths
// starting with "$" and the stand-in for an unsaved document are never changed.
struct EndpointPaths {
  std::string base;
  bool absolute = false;
  std::string stored(std::string_view file) const;
  std::string full(std::string_view file) const;
};

// Fills model from a link file's text: with merge, endpoints equal to one of the model are
// taken as that one and links already present are not added again; without, the file's
// content replaces the model's. Problems with single lines are written to log and the line is
// skipped. A text whose first line is not a link file header leaves the model unchanged and
// returns false with the message in *err; sourceName names the file in messages and becomes
// the local list's name when the file is a local link file.
[[nodiscard]] bool readLinkFile(std::string_view text, bool merge, LinkModel& model,
                                const EndpointPaths& paths, std::string_view sourceName,
                                KWOutputStream& log, std::string* err);

// The link file text of model; every endpoint is given its number.
std::string writeLinkFile(LinkModel& model, const EndpointPaths& paths);

// Texts the user-level operations show.
inline constexpr std::string_view kOpenErrorTitle = "Open Error";
inline constexpr std::string_view kSaveLinkFileTitle = "Save Link File";

// Reads the link file at path into model ("Opening link file..." on status when given). Without
// merge the model's path becomes path. On failure *err holds the message for a box titled
// kOpenErrorTitle.
[[nodiscard]] bool openLinkFile(const std::string& path, bool merge, LinkModel& model,
                                const EndpointPaths& paths, KWOutputStream& log,
                                KWOutputStream* status, std::string* err);

// Writes model to path through the atomic writer ("Saving link file..." on status); the
// model's path becomes path. On failure *err holds the system's reason.
[[nodiscard]] bool saveLinkFile(const std::string& path, LinkModel& model,
                                const EndpointPaths& paths, KWOutputStream* status,
                                std::string* err);

}  // namespace krv
