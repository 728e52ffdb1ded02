// Checks the documents of an opened system against their files: each storage file is opened,
// its name, type and version compared with the system file's values (which stay in force), and
// the page nodes of paged documents rebuilt from the file's page order.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/OutputStreams.h"
#include "model/KRVSystem.h"
#include "options/ViewOptions.h"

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

// The same checks a slice at a time, for a window that shows the tree first and serves its
// events between the slices. The documents are those of the forest when it is constructed; the
// forest must keep them until the checks finish.
class DocumentChecks {
 public:
  // The page rows the checks add are shown or hidden by view.
  DocumentChecks(KRVSystem& system, KWOutputStream& log, const ViewOptions& view);
  ~DocumentChecks();
  DocumentChecks(const DocumentChecks&) = delete;
  DocumentChecks& operator=(const DocumentChecks&) = delete;

  // Checks documents until deadline has passed (at least one), telling changed of each whose
  // file error the check set, changed or cleared; true once every document is checked and the
  // reports are written.
  [[nodiscard]] bool checkUntil(std::chrono::steady_clock::time_point deadline,
                                const std::function<void(OFileNode&)>& changed);
  // The documents to check are gathered first, a slice at a time too: in a big system the
  // walk alone leaves the window waiting for longer than it should. Until then total() is
  // what was found so far.
  bool collected() const { return pending_.empty() && nextRoot_ >= system_.roots().size(); }
  size_t total() const { return documents_.size(); }
  size_t done() const { return next_; }
  const DocumentCheckResult& result() const { return result_; }

 private:
  // True once every document is on the list.
  bool collectUntil(std::chrono::steady_clock::time_point deadline);

  struct State;
  std::unique_ptr<State> state_;
  KRVSystem& system_;
  std::vector<OFileNode*> documents_;
  std::vector<KWTreeNode*> pending_;  // the walk's nodes still to visit, the next at the back
  size_t nextRoot_ = 0;
  size_t next_ = 0;
  bool finished_ = false;
  DocumentCheckResult result_;
};

}  // namespace krv
