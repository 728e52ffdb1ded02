// The answerer of a run without windows (batch mode, requests of other tools): nobody can be
// asked, so every question gets the fixed answer of a table, and a question that stops the
// operation leaves the refusal as the error the requester is told.
#pragma once

#include <string>
#include <string_view>

#include "app/OutputStreams.h"
#include "project/UserInterface.h"

namespace krv {

// What a run without windows answers: the button, and for a refusal the error it reports.
struct HeadlessAnswer {
  int button = -1;
  std::string_view refusal;  // empty: the question's own text
};
HeadlessAnswer headlessAnswer(QuestionId id);

class HeadlessUserInterface final : public UserInterface {
 public:
  // Errors go to errors and statuses to status when given; either may be null.
  explicit HeadlessUserInterface(KWOutputStream* errors = nullptr, KWOutputStream* status = nullptr)
      : errors_(errors), status_(status) {}

  int ask(const Question& question) override;
  std::optional<std::string> askFileName(const std::string&, const std::string&,
                                         const std::string&) override {
    return std::nullopt;
  }
  void showError(std::string_view title, std::string_view text) override;
  void showStatus(std::string_view text) override;
  void raise() override {}
  void menusChanged() override {}
  void viewOptionsChanged() override {}
  void beginReplaceSystem() override {}
  void endReplaceSystem() override {}
  std::optional<ViewOptions> editViewOptions(const ViewOptions&) override { return std::nullopt; }
  WindowState currentWindowState() override { return {}; }
  void moveWindows(const WindowState&) override {}

  // The last error shown (a refusal included); what a request replies with.
  const std::string& lastError() const { return lastError_; }

 private:
  KWOutputStream* errors_;
  KWOutputStream* status_;
  std::string lastError_;
};

}  // namespace krv
