// Analyzer jobs: the order file written from the system, handed to the Analyzer with SEANALYZE,
// and the completion when the Analyzer replies with its counts. One job runs at a time.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"
#include "model/NodeKinds.h"
#include "project/CurrentSystem.h"
#include "project/UserInterface.h"

namespace krv {

enum class JobKind : int {
  kNone = 0,
  kAnalyse = 1,
  kMake = 2,
  kSimulator = 3,
  kExplorer = 4,
  kInformation = 5,
  kStateInformation = 6,
  kPR = 7,
  kGR = 8,
};

// How a job reaches the Analyzer: the broker in Trellisor, a recorder in tests.
class AnalyzerLink {
 public:
  virtual ~AnalyzerLink() = default;
  // Starts the Analyzer when it does not run yet; false with *err otherwise.
  virtual bool ensureRunning(std::string* err) = 0;
  // Sends SEANALYZE naming the order file.
  virtual bool sendOrder(const std::string& orderFile, std::string* err) = 0;
};

class AnalyzerJob {
 public:
  AnalyzerJob(CurrentSystem& current, UserInterface& ui, KWOutputStream& log, AnalyzerLink& link)
      : current_(current), ui_(ui), log_(log), link_(link) {}

  void setGraphics(bool graphics) { graphics_ = graphics; }
  // Where the order file is made; TMPDIR (else /tmp) when empty.
  void setTemporaryDirectory(std::string dir) { tmpDir_ = std::move(dir); }

  // Writes the order file for node (null: the whole system) and, when send is set, sends it.
  // False on any failure, which has been shown; *sent tells whether the Analyzer has it.
  bool RunAnalyzer(KRVNode* node, const std::string& includeFile, bool send, bool* sent);
  // The job commands; node null takes the default diagram. True when the Analyzer has the job.
  bool analyze(KRVNode* node);
  bool make(KRVNode* node);
  // Make of a document that holds Analyzer commands of its own.
  bool makeWithCommandFile(KRVNode& node);
  // Code for the simulator or the explorer, on a kernel of that kind.
  bool generateSimulator(KRVNode* node);
  bool generateExplorer(KRVNode* node);
  // The index information (cross references) and the state information of the diagrams.
  bool generateInformation(KRVNode* node);
  bool generateStateInformation(KRVNode* node);
  // The diagrams as PR text into the target directory, and GR diagrams back from the PR.
  bool generatePR(KRVNode* node);
  bool generateGR(KRVNode* node);

  // Asks the editors that hold the given documents to save them; true when all were asked.
  // Without one, unsaved documents can only be saved by the user in their editor.
  using DocumentSaver = std::function<bool(const std::vector<OFileNode*>& documents)>;
  void setDocumentSaver(DocumentSaver saver) { saveDocuments_ = std::move(saver); }
  // Before a job: when the system or a document of node's subtree has unsaved changes, asks
  // under title whether to save them ("Save", "No Save", "Cancel"). False when the job must not
  // go on: cancelled, or the save failed.
  bool saveBefore(KRVNode& node, std::string_view title);

  // The end of a job: summary, order file deleted, completion line, job cleared.
  void AnalyzerDone(long warnings, long errors);
  // The Analyzer's reply to SEANALYZE: "0 WARNINGS ERRORS". Its reports, which it leaves in
  // reportFileName(), go to the log first. A body that cannot be read is reported.
  void replyArrived(std::string_view body);
  // The Analyzer went away during a job: the job ends as failed.
  void analyzerGone();

  JobKind current() const { return job_; }
  bool busy() const { return busy_; }
  const std::string& orderFile() const { return orderFile_; }
  // The C++ import options file of the running job; empty when it has none.
  const std::string& importOptionsFile() const { return importFile_; }
  // Where the Analyzer leaves the report lines of a job: beside the order file.
  static std::string reportFileName(const std::string& orderFile) { return orderFile + ".log"; }
  long lastErrors() const { return lastErrors_; }
  long lastWarnings() const { return lastWarnings_; }
  const AnalyzeOptions& lastAnalyzeOptions() const { return lastAnalyze_; }

  // "Analyzer done: No errors and 1 warning" and the like.
  static std::string summaryText(long warnings, long errors);
  // The document analysed when nothing is selected: the first system diagram, else the first
  // SDL diagram of the forest.
  static KRVNode* defaultDiagram(const KRVSystem& system);
  // Whether there is one, found without walking on past the first SDL diagram: the menus ask
  // this of every job's entry each time they are brought up to date.
  static bool hasDefaultDiagram(const KRVSystem& system);
  // Where semantic analysis of node starts: the enclosing system or package, or a block that
  // lies in a system outside any type.
  static KRVNode* semanticRoot(KRVNode& node);
  // The kernel a simulator (explorer) generation runs on: the make options' kernel when it is
  // one of that kind (in any case), else the preferred one, else the first of the kind.
  static std::string simulatorKernel(const std::string& kernel);
  static std::string explorerKernel(const std::string& kernel);

 private:
  bool preAnalysisCheck(const KRVNode& node);
  bool writeOrderFile(KRVNode* node, const std::string& includeFile);
  bool writeImportOptionsFile();
  void removeImportOptionsFile();
  void setRunFileNames(const KRVNode& node);
  void start(JobKind kind, int messageId, std::string_view text);
  void takeReports();
  static void collectUnsaved(KRVNode& node, std::vector<OFileNode*>& out);
  bool generate(KRVNode* node, JobKind kind, std::string kernel, int startId,
                std::string_view started);
  struct Conversion;
  bool convert(KRVNode* node, const Conversion& how);

  CurrentSystem& current_;
  UserInterface& ui_;
  KWOutputStream& log_;
  AnalyzerLink& link_;
  bool graphics_ = false;
  std::string tmpDir_;
  JobKind job_ = JobKind::kNone;
  bool busy_ = false;
  std::string orderFile_;
  std::string importFile_;
  std::string inputFile_;
  std::string jobCommand_;
  AnalyzeOptions lastAnalyze_;
  DocumentSaver saveDocuments_;
  long lastErrors_ = 0;
  long lastWarnings_ = 0;
};

}  // namespace krv
