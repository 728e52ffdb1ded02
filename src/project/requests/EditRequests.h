// Requests that change the structure of the current system: adding existing documents.
#pragma once

#include "comm/RequestTable.h"
#include "project/CurrentSystem.h"

namespace krv {

// SEADDEXISTING (file or directory, the document to add below, expand, show in editor) and the
// unnamed 5157 (file or directory, the document to add below, add sub-directories). The document
// is named by its name or its file; empty adds new roots. They reply whether something was added,
// or the refusal. Not served while busy: they change the system.
void installEditRequests(ServiceRequestTable& table, CurrentSystem& current);

}  // namespace krv
