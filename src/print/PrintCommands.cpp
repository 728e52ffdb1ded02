/*
 * Provides the interactive print command. The job starts from the system's persistent print
 * options, an optional dialog host may edit it and show progress, and printSelection hands the
 * chosen node, or the whole system, to the system print driver. Edited choices are written back to
 * the system. installPrintCommands replaces any earlier "print" entry inside one registry batch
 * and adds the menu item once.
 */
#include "print/PrintCommands.h"

#include <algorithm>

#include "app/Preferences.h"
#include "print/PrintTexts.h"
#include "print/SystemPrintDriver.h"

namespace krv {

PrintOptions jobFromSystem(const PrintOptions& persistent) {
  PrintOptions job = persistent;
  // A named header file switches the header on even when the stored switch is off. An empty name
  // leaves the switch as stored.
  job.HeaderFileOn = job.HeaderFileOn || !job.HeaderFile.empty();
  job.FooterFileOn = job.FooterFileOn || !job.FooterFile.empty();
  bool poster = false;
  std::string ignored;
  // The poster preference overrides the stored setting only when it can be read; otherwise Poster
  // keeps its stored value.
  if (getPreferenceBool("Print*Poster", &poster, &ignored)) job.Poster = poster;
  return job;
}

bool printSelection(const KRVSystem& system, const KRVNode* node, const PrintOptions& job,
                    PrintReporter& reporter, std::string* err) {
  SystemPrintSelection selection;
  selection.selected = node;
  selection.recursive = true;
  selection.tree = node == nullptr || job.TrellisorView;
  // Diagrams go to the editors that hold them first, as the editors print them.
  BrokerEditorPages editors;
  SystemPrintDriver driver(job, &editors);
  PrintItems items = driver.itemsFor(system, selection);
  return driver.run(items, reporter, err);
}

namespace {

void runPrint(CurrentSystem& current, PrintDialogHost* host, const CommandContext& c) {
  PrintOptions job = jobFromSystem(current.options().print);
  if (host) {
    std::optional<PrintOptions> edited = host->editPrintOptions(job);
    // Cancel ends the command without printing or touching the system.
    if (!edited) return;
    job = *edited;
    // The dialog's choices stay with the system and are saved with it.
    if (!(job == current.options().print)) {
      current.options().print = job;
      // A system opened in viewer mode keeps the new choices but is not marked modified.
      if (!current.guard().viewer()) current.setModified(true);
    }
  }
  // Without a host, or without a progress box, the silent reporter takes the progress.
  std::unique_ptr<PrintReporter> progress = host ? host->openProgress() : nullptr;
  SilentPrintReporter silent;
  std::string err;
  bool ok = printSelection(current.system(), c.node, job, progress ? *progress : silent, &err);
  // Destroying the reporter closes the progress box before any error box appears.
  progress.reset();
  if (!ok) c.ui.showError(printtexts::kPrintError.text, err);
}

void addToFileMenu(CommandRegistry& registry) {
  for (const Menu& menu : registry.menus()) {
    if (menu.resource != "file") continue;
    Menu file = menu;
    auto has = [](const MenuItem& i) { return i.command == "print"; };
    // If print is already in the File menu, nothing changes, so installing twice does not
    // duplicate it.
    if (std::any_of(file.items.begin(), file.items.end(), has)) return;
    // Before the separator above Exit, as the last of the document commands.
    auto exit = std::find_if(file.items.begin(), file.items.end(),
                             [](const MenuItem& i) { return i.command == "exit"; });
    // Steps back over an empty item just above Exit, so the new items go before that separator.
    // For example, [open, save, "", exit] becomes [open, save, "", print, "", exit].
    if (exit != file.items.begin() && exit != file.items.end() && (exit - 1)->command.empty())
      --exit;
    file.items.insert(exit, {MenuItem{}, MenuItem{"print"}});
    registry.setMenu(std::move(file));
    return;
  }
}

}  // namespace

void installPrintCommands(CommandRegistry& registry, CurrentSystem& current,
                          PrintDialogHost* host) {
  CommandRegistry::Batch batch(registry);
  registry.remove("print");
  (void)registry.add({"print", "&Print...", {}, {}, [&current, host](const CommandContext& c) {
                        runPrint(current, host, c);
                      }});
  addToFileMenu(registry);
}

}  // namespace krv
