// Requests about the session as a whole: opening, creating and saving the system, a new command
// line for the running session, raising the window, and the values a session keeps.
#pragma once

#include "app/CommandLine.h"
#include "project/requests/RequestContext.h"

namespace krv {

// The reply SENEWSTART refuses a command line with before anything of it runs; nothing when
// the command line may run in a session whose viewer mode is sessionViewer.
std::optional<ServiceReply> viewerRuleRefusal(const CommandLineResult& cmd, bool sessionViewer);

// SEPOPUP, SESAVEALL, SEOPENSYSTEM, SENEWSYSTEM, SEOPENDIALOGSYSTEM, SENEWSTART,
// SEVARNESETPARAMETER, SEVARNEGETPARAMETER.
void installSessionRequests(ServiceRequestTable& table, RequestContext& context);

}  // namespace krv
