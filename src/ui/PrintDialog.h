// The print dialog over a print job and the "Print in Progress" box with its Abort button.
#pragma once

#include "print/PrintCommands.h"

namespace krv {

class MotifPrintHost final : public PrintDialogHost {
 public:
  std::optional<PrintOptions> editPrintOptions(const PrintOptions& job) override;
  std::unique_ptr<PrintReporter> openProgress() override;
};

// The host of the process, built on the application shell.
MotifPrintHost& motifPrintHost();

}  // namespace krv
