// The Analyzer as Trellisor reaches it through the broker: its proxy, which takes the reply to
// SEANALYZE (19202) and the Analyzer's end to the running job, and the start of the Analyzer
// before a job is sent.
#pragma once

#include <memory>
#include <string>

#include "comm/BrokerConnection.h"
#include "comm/KWTool.h"
#include "project/AnalyzerJob.h"

namespace krv {

inline constexpr int kSEANALYZE = 19102;

class AnalyzerProxy final : public AnalyzerTool, public AnalyzerLink {
 public:
  // How long a started Analyzer may take to connect.
  static constexpr unsigned kConnectWaitMs = 20000;

  explicit AnalyzerProxy(KWApp& app) : app_(app) {}
  void setJob(AnalyzerJob* job) { job_ = job; }

  bool handleToolMessage(const Message& m) override;
  bool ensureRunning(std::string* err) override;
  bool sendOrder(const std::string& orderFile, std::string* err) override;

 private:
  KWApp& app_;
  AnalyzerJob* job_ = nullptr;
};

// Makes sure tool runs and is connected to the broker: the one that runs, else one started
// through the broker (given startArgument, such as the document an editor is to load), waited
// for until it connects.
bool ensureToolConnected(KWTool& tool, KWApp& app, std::string* err,
                         const std::string& startArgument = {});

// The process's Analyzer proxy, made on first use.
AnalyzerProxy& analyzerProxy(KWApp& app);

}  // namespace krv
