// Opening an entry of the user's bookmark list: a web address goes to the help viewer, a
// "#KRVREF" reference to its document in the system the bookmark was made in.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/Bookmarks.h"
#include "project/QuestionDriver.h"

namespace krv {

// Starts the help viewer on a web address; the default runs "$BROWSER url", or "xdg-open url"
// when BROWSER is not set, without waiting. Tests put their own in.
using HelpViewerStarter = std::function<bool(const std::string& url, std::string* err)>;
bool startHelpViewer(const std::string& url, std::string* err);

// Opens record through the driver: the help viewer for a web address ("Help Viewer started" on
// the status line), else the bookmark's system (after the "Save Before Open" question when
// another one with unsaved changes is open) and its document, which becomes the selected node
// (its label on the status line). Failures are shown as errors. True when the viewer started or
// the document is selected.
bool openBookmark(QuestionDriver& driver, const BookmarkRecord& record,
                  const HelpViewerStarter& viewer = startHelpViewer);

}  // namespace krv
