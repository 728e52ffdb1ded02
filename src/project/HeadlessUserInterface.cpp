#include "project/HeadlessUserInterface.h"

namespace krv {

HeadlessAnswer headlessAnswer(QuestionId id) {
  switch (id) {
    // The command line or the request named the target itself.
    case QuestionId::kOverwrite:
    case QuestionId::kSaveForViewing:
      return {0, {}};
    // Directories are made, warnings overruled and files deleted only on a person's word.
    case QuestionId::kCreateDirectories:
    case QuestionId::kConnectAnyway:
    case QuestionId::kDeleteFile:
    case QuestionId::kGroupFileExists:
    case QuestionId::kMultipleBindings:
    case QuestionId::kUpdateHeading:
    case QuestionId::kResetChangeBars:
    // A user's menu item asks a person before it acts; without one it does not act.
    case QuestionId::kConfirmMenuItem:
      return {-1, {}};
    // Unsaved changes are neither saved nor dropped behind the user's back.
    case QuestionId::kSaveBeforeOpen:
      return {-1, "Cannot open, system modified"};
    case QuestionId::kSaveBeforeNew:
      return {-1, "Cannot create new, system modified"};
    // A job without a person reads the files as they are; nothing is lost by not saving.
    case QuestionId::kSaveBeforeJob:
      return {1, {}};
    // Nobody could answer, and a run without windows must be able to end: it ends unsaved.
    case QuestionId::kSaveBeforeExit:
      return {1, {}};
  }
  return {-1, {}};
}

int HeadlessUserInterface::ask(const Question& question) {
  HeadlessAnswer answer = headlessAnswer(question.id);
  if (answerFor(question, answer.button) == Answer::kCancel)
    showError(question.title, answer.refusal.empty() ? question.text : answer.refusal);
  return answer.button;
}

void HeadlessUserInterface::showError(std::string_view, std::string_view text) {
  lastError_ = text;
  if (errors_) errors_->print(lastError_ + "\n");
}

void HeadlessUserInterface::showStatus(std::string_view text) {
  if (status_) status_->print(std::string(text) + "\n");
}

}  // namespace krv
