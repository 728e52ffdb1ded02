// The Analyzer's commands in the main window: Analyze, Make with its dialog, and the Generate
// menu. They share one job, which the window's session keeps; the broker is the running one,
// or a private one started on the first job and stopped when Trellisor ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/KWApp.h"
#include "project/AnalyzerJob.h"
#include "project/CommandRegistry.h"
#include "project/CurrentSystem.h"

namespace krv {

// How the Make dialog ends.
enum class MakeChoice { kMake, kFullMake };

class AnalyzerSession {
 public:
  // The dialog of a make on the options: the choice, nothing when cancelled. Without one (no
  // display), Make runs on the options as they are.
  using MakeDialog = std::function<std::optional<MakeChoice>(
      MakeOptions& options, DirectoryOptions& directories, const std::string& title)>;
  // Brings the build log up for a run: emptied when clear is set, else scrolled to its end.
  using PrepareLog = std::function<void(bool clear)>;

  AnalyzerSession(KWApp& app, CurrentSystem& current, KWOutputStream& log);
  ~AnalyzerSession();

  void setMakeDialog(MakeDialog dialog) { makeDialog_ = std::move(dialog); }
  void setPrepareLog(PrepareLog prepare) { prepareLog_ = std::move(prepare); }

  bool running() const { return job_ && job_->current() != JobKind::kNone; }
  bool analyze(UserInterface& ui, KRVNode* node);
  // The Analyze dialog first: Analyze runs with the options as edited, Apply keeps them only.
  bool analyzeWithDialog(UserInterface& ui, KRVNode* node);
  bool make(UserInterface& ui, KRVNode* node);
  bool generateSimulator(UserInterface& ui, KRVNode* node);
  bool generateExplorer(UserInterface& ui, KRVNode* node);
  bool generateInformation(UserInterface& ui, KRVNode* node);
  bool generateStateInformation(UserInterface& ui, KRVNode* node);
  bool generatePR(UserInterface& ui, KRVNode* node);
  bool generateGR(UserInterface& ui, KRVNode* node);
  // Show Error: the document of a "#KRVREF(TAG,FILE,DOCUMENT[,SYMBOL])" report in the SDL
  // editor, which is asked with SESHOWOBJECT (FILE, then SYMBOL or DOCUMENT).
  bool showReference(UserInterface& ui, const std::string& reference);
  // The job, made for ui on first use; null before.
  AnalyzerJob* job() { return job_.get(); }

 private:
  bool ready(UserInterface& ui);
  bool ensureBroker(UserInterface& ui);

  KWApp& app_;
  CurrentSystem& current_;
  KWOutputStream& log_;
  MakeDialog makeDialog_;
  PrepareLog prepareLog_;
  std::unique_ptr<AnalyzerJob> job_;
  struct Broker;
  std::unique_ptr<Broker> broker_;
};

// Replaces the Analyze and Make entries with the session's operations and adds the Generate
// menu.
void installAnalyzerCommands(CommandRegistry& registry, AnalyzerSession& session);

}  // namespace krv
