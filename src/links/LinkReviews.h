// The review file kept beside a link file ("demo.sli" has "demo.sli.reviews"): when each link
// was made or last reviewed and whether it is suspect. It lives apart from the link file so
// that the tools that read link files see the format they know.
//
//   [REVIEWS]
//   1765630000123456789 1 ((SDL, demo.ssy, 12) "Start" 3) ((TEXT, notes.txt) "see" 7) "name"
//
// one line per link: review time (nanoseconds since the epoch), suspect flag (0 or 1), then the
// link's endpoints and name in the link text form without the comment, endpoint files stored
// like the link file's. A link is found again by its endpoints (identifiers included) and name.
#pragma once

#include <string>
#include <string_view>

#include "links/LinkFile.h"
#include "links/LinkModel.h"

namespace krv {

std::string reviewFileName(std::string_view linkFile);

std::string writeLinkReviews(const LinkModel& model, const EndpointPaths& paths);

// Gives the model's links the state the text records. A link it does not name counts as
// reviewed at unrecorded (and is not suspect). Lines that do not read are skipped.
void readLinkReviews(std::string_view text, LinkModel& model, const EndpointPaths& paths,
                     std::int64_t unrecorded);

// A link whose endpoint's document file (through paths) was changed after the link was
// reviewed becomes suspect. Files that cannot be looked at are left alone.
void markLinksOfNewerDocuments(LinkModel& model);

// Reads the review file of the model's link file, if there is one, then marks the links of
// documents changed since. Run after the link file was read.
void loadLinkReviews(LinkModel& model, const EndpointPaths& paths);
// Writes the review file of the model's link file; true when there is none to write.
[[nodiscard]] bool saveLinkReviews(const LinkModel& model, const EndpointPaths& paths,
                                   std::string* err);

}  // namespace krv
