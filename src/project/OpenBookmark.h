// Opening an entry of the user's bookmark list: a web address goes to the help viewer, a
// "#KRVREF" reference to its document in the system the bookmark was made in.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/Bookmarks.h"
#include "project/CurrentSystem.h"

namespace krv {

enum class BookmarkStep {
  kHelpViewerStarted,  // message: "Help Viewer started"
  kAskSaveFirst,       // question: "Save Before Open"; settle it and call again
  kShown,              // node: the document, now the selected node; message for the status line
  kFailed,             // message: the text for an error box
};

struct BookmarkOutcome {
  BookmarkStep step = BookmarkStep::kFailed;
  std::string message;
  Question question;
  KRVNode* node = nullptr;
};

// Starts the help viewer on a web address; the default runs "$BROWSER url", or "xdg-open url"
// when BROWSER is not set, without waiting. Tests put their own in.
using HelpViewerStarter = std::function<bool(const std::string& url, std::string* err)>;
bool startHelpViewer(const std::string& url, std::string* err);

// unsavedSettled: the caller has asked the "Save Before Open" question of an earlier call and
// saved or let the changes go.
BookmarkOutcome openBookmark(CurrentSystem& current, const BookmarkRecord& record,
                             bool unsavedSettled,
                             const HelpViewerStarter& viewer = startHelpViewer);

}  // namespace krv
