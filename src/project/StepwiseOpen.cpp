#include "project/StepwiseOpen.h"

#include "app/StringCatalog.h"
#include "project/SystemTexts.h"

namespace krv {

namespace {

// Lines read between looks at the clock: a few hundred microseconds of work.
constexpr size_t kLinesPerLook = 256;

}  // namespace

std::string groupedNumber(size_t number) {
  std::string digits = std::to_string(number);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

bool StepwiseOpen::start(const std::string& path) {
  std::string err;
  ui_.beginReplaceSystem();
  const bool started = current_.beginOpen(path, &err);
  ui_.endReplaceSystem();
  if (!started) {
    ui_.showError("Trellisor", err);
    return false;
  }
  phase_ = Phase::kReading;
  ui_.showStatus(progress());
  return true;
}

bool StepwiseOpen::step(Clock::time_point deadline) {
  // The end of the read, the work that follows it (the view options over the whole tree, its
  // rows) and each slice of the checks are steps of their own, so that none of them keeps the
  // window waiting for the sum of them.
  if (phase_ == Phase::kReading)
    read(deadline);
  else if (phase_ == Phase::kChecking && !checks_)
    prepareChecks();
  else if (phase_ == Phase::kChecking)
    check(deadline);
  if (phase_ != Phase::kOver) ui_.showStatus(progress());
  return phase_ == Phase::kOver;
}

void StepwiseOpen::read(Clock::time_point deadline) {
  std::string err, reports;
  CurrentSystem::ReadProgress progress = CurrentSystem::ReadProgress::kMore;
  do {
    progress = current_.readSome(kLinesPerLook, &err, &reports);
  } while (progress == CurrentSystem::ReadProgress::kMore && Clock::now() < deadline);
  if (progress == CurrentSystem::ReadProgress::kMore) return;
  if (progress == CurrentSystem::ReadProgress::kFailed) {
    phase_ = Phase::kOver;
    report_ = err;
    return;
  }
  report_ = reports;
  phase_ = Phase::kChecking;
}

void StepwiseOpen::prepareChecks() {
  // The options of the file are all read now; the rows follow them.
  ui_.viewOptionsChanged();
  checks_ =
      std::make_unique<DocumentChecks>(current_.system(), current_.log(), current_.options().view);
}

void StepwiseOpen::check(Clock::time_point deadline) {
  // A file that is not there, or is again, changes what the document's row says; page rows
  // come and go with the pages by themselves.
  bool over = checks_->checkUntil(deadline, [](OFileNode& node) {
    if (node.display() && node.graphic()) node.display()->relayoutFrom(node);
  });
  if (!over) return;
  checks_.reset();
  phase_ = Phase::kOver;
  current_.endOpen();
  ui_.menusChanged();
}

void StepwiseOpen::cancel() {
  if (phase_ == Phase::kOver) return;
  checks_.reset();
  phase_ = Phase::kOver;
  ui_.beginReplaceSystem();
  current_.cancelOpen();
  ui_.endReplaceSystem();
  ui_.showStatus(texts::kStatusOpenCancelled);
}

std::string StepwiseOpen::progress() const {
  std::string text;
  if (phase_ == Phase::kChecking) {
    // Until the documents to check are all found, the count of the read stands for theirs.
    const bool counted = checks_ && checks_->collected();
    text = substituteArgs(texts::kStatusChecking,
                          {groupedNumber(counted ? checks_->done() : 0),
                           groupedNumber(counted ? checks_->total() : current_.documentsTotal())});
  } else {
    text = substituteArgs(
        texts::kStatusOpeningProgress,
        {groupedNumber(current_.documentsRead()), groupedNumber(current_.documentsTotal())});
  }
  if (!keysRefused_) return text;
  return substituteArgs(texts::kStatusKeysRefused, {text});
}

void StepwiseOpen::refuseKey() {
  if (phase_ == Phase::kOver) return;
  if (!keysRefused_) current_.log().print(texts::kKeysRefused);
  keysRefused_ = true;
  ui_.showStatus(progress());
}

}  // namespace krv
