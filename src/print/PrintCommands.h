// The print command of the main window: File > Print..., the pop-up menus' Print and the Print
// quick button. The dialog and the progress box come from the window through PrintDialogHost.
#pragma once

#include <memory>
#include <optional>

#include "options/PrintOptions.h"
#include "print/PrintReporter.h"
#include "project/CommandRegistry.h"
#include "project/CurrentSystem.h"

namespace krv {

class PrintDialogHost {
 public:
  virtual ~PrintDialogHost() = default;
  // The print dialog over job; the edited job on Print, nothing on Cancel or without a window.
  virtual std::optional<PrintOptions> editPrintOptions(const PrintOptions& job) = 0;
  // The progress box of one run, up while the reporter lives.
  virtual std::unique_ptr<PrintReporter> openProgress() = 0;
};

// The print job as the dialog starts it: the system's persistent choices, with the header and
// footer files they name switched on, and the preferences taken when a run starts.
PrintOptions jobFromSystem(const PrintOptions& persistent);

// Prints node and everything below it, or the whole system with its tree when node is null.
// False with the message that stopped it.
[[nodiscard]] bool printSelection(const KRVSystem& system, const KRVNode* node,
                                  const PrintOptions& job, PrintReporter& reporter,
                                  std::string* err);

// Registers "print" (replacing the entry that waited for it) and puts it into the File menu.
// host may be null: the command then prints with the system's choices as they stand.
void installPrintCommands(CommandRegistry& registry, CurrentSystem& current, PrintDialogHost* host);

}  // namespace krv
