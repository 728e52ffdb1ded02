// Checks the documents of an opened system against their files: each storage file is opened,
// its name, type and version compared with the system file's values (which stay in force), and
// the page nodes of paged documents rebuilt from the file's page order.
#pragma once

#include "app/OutputStreams.h"
#include "model/KRVSystem.h"

namespace krv {

struct DocumentCheckResult {
  int checked = 0;   // documents whose file was looked at
  int problems = 0;  // reports written, suppressed ones included
  bool pagesChanged = false;
};

// Reports go to log. Of the failures of one kind (access, file version) only the first is
// reported, with the note that further ones are suppressed when there are more; every failure
// marks its node.
DocumentCheckResult checkDocuments(KRVSystem& system, KWOutputStream& log);

}  // namespace krv
