/*
 * Maps a button index to an answer: with three buttons, 0 agrees, 1 declines and 2 or -1 cancels;
 * with two buttons, 1 cancels.
 */
#include "project/UserInterface.h"

namespace krv {

Answer answerFor(const Question& question, int button) {
  const int count = static_cast<int>(question.buttons.size());
  if (button == 0 && count > 0) return Answer::kYes;
  if (button > 0 && button < count - 1) return Answer::kNo;
  return Answer::kCancel;
}

}  // namespace krv
