// Requests that read the option records of the current system.
#pragma once

#include "comm/RequestTable.h"
#include "project/CurrentSystem.h"
#include "project/requests/RequestContext.h"

namespace krv {

// SEGETTEOPTIONS (the state matrix options the text editor shows: the filter, then the seven
// flags) and SEGETINDEXOPTIONS (the four flags, then the four texts of the index options), in
// the order of their keys in the system file, and SEGETDIRECTORY (1: the target directory, 0:
// the source directory). Served while busy too: they only read.
void installOptionsRequests(ServiceRequestTable& table, CurrentSystem& current);

// SESETTEOPTIONS and SESETINDEXOPTIONS: the same values in the same order as their getters
// give them; the system is modified by them.
void installOptionSetters(ServiceRequestTable& table, RequestContext& context);

}  // namespace krv
