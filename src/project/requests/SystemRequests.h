// Requests about the current system as a whole (its file, the files of its documents, whether
// Trellisor answers at all), and the run without windows that serves them until told to stop.
#pragma once

#include "app/Application.h"
#include "comm/RequestTable.h"
#include "project/CurrentSystem.h"

namespace krv {

// SEISAVAILABLE, SELISTSYSTEMFILES, SELISTMSC and SEGETSYSTEMFILENAME; all of them only read,
// so they are served while Trellisor is busy too.
void installSystemRequests(ServiceRequestTable& table, CurrentSystem& current);

// SESTOP for a Trellisor without windows: ends the run unless the system holds unsaved changes,
// which nobody could be asked about.
void installHeadlessStop(ServiceRequestTable& table, KWApp& app, CurrentSystem& current);

// A connected Trellisor without windows: opens the system named on the command line (as another
// tool's request would, without dialogs) and serves requests until SESTOP or until the broker
// goes away. False (after saying why on standard error) when there is nothing to serve.
bool serveWithoutWindows(Application& app, const CommandLineResult& cmd, CurrentSystem& current,
                         ServiceRequestTable& table);

}  // namespace krv
