// The composition root: builds the application, plugs each layer's services into it, runs.
#include <cstdlib>

#include "app/Application.h"
#include "app/StringCatalog.h"
#include "comm/BrokerConnection.h"
#include "links/TextAnchors.h"
#include "model/FilesCommand.h"
#include "options/OptionValues.h"
#include "print/ExportCommand.h"
#include "print/PrintCommand.h"
#include "print/PrintCommands.h"
#include "project/AnalyzerBatch.h"
#include "project/CheckDiagramsCommand.h"
#include "project/CurrentSystem.h"
#include "project/DynamicMenuCommands.h"
#include "project/ErrorLog.h"
#include "project/ExtractCommand.h"
#include "project/GroupUpdate.h"
#include "project/LinksCommand.h"
#include "project/MainCommands.h"
#include "project/PackCommand.h"
#include "project/ResaveCommand.h"
#include "project/RevisionCommand.h"
#include "project/ToolBatchCommands.h"
#include "project/UnpackArchive.h"
#include "project/compare/CompareBatch.h"
#include "project/editing/EditCommands.h"
#include "project/editing/MoveFileCommand.h"
#include "project/requests/BufferRequests.h"
#include "project/requests/EditRequests.h"
#include "project/requests/LinkRequests.h"
#include "project/requests/MenuRequests.h"
#include "project/requests/OptionsRequests.h"
#include "project/requests/SessionRequests.h"
#include "project/requests/StructureRequests.h"
#include "project/requests/SystemRequests.h"

#ifdef KRV_HAVE_UI
#include "WindowModuleLoader.h"
#else
#include "print/cairo/CairoImageDrawable.h"
#endif

int main(int argc, char** argv) {
  // The Application comes first because the calls below register batches, hooks, an archive opener
  // and a headless server on it.
  krv::Application app;
  // What the option records cannot take, in the system file or from another tool, is reported
  // in the build log (standard output in batch runs).
  krv::setOptionErrorStream(&krv::ErrorLog::instance());
  // installBrokerClient returns the connection by reference. Its request table collects the
  // handlers installed below. The lock listener and several lambdas reach broker and requests
  // through references to these locals, which live until main returns.
  krv::BrokerConnection& broker = krv::installBrokerClient(app);
  krv::ServiceRequestTable& requests = broker.requests();
  // Another tool's lock refuses the changes of the system until it is released.
  broker.setLockListener([&broker](int owner) {
    // An owner of 0 clears the lock. Any other owner is named by the broker's name for that tool.
    krv::CurrentSystem::instance().guard().setLockedBy(owner ? broker.toolNameOf(owner) : "");
  });
  // The first three installs are bound to the current system itself, and the later ones to
  // requestContext().
  krv::installSystemRequests(requests, krv::CurrentSystem::instance());
  krv::installOptionsRequests(requests, krv::CurrentSystem::instance());
  krv::installEditRequests(requests, krv::CurrentSystem::instance());
  krv::installOptionSetters(requests, krv::requestContext());
  krv::installSessionRequests(requests, krv::requestContext());
  krv::installStructureRequests(requests, krv::requestContext());
  krv::installBufferRequests(requests, krv::requestContext());
  krv::installEditorNotifications(requests, krv::requestContext());
  // The user's menus: their requests come before Trellisor's own, their items into the menu bar.
  krv::ServiceRequestTable menuRequests;
  // The menu requests get a table of their own rather than the shared one. The menu store, the
  // command registry and the application log are shared with the dynamic menus installed next.
  krv::installMenuRequests(menuRequests, krv::DynamicMenuStore::instance(),
                           krv::CommandRegistry::instance(), app.appLog());
  krv::serveMenuRequestsFirst(app, broker, menuRequests);
  krv::installDynamicMenus(krv::DynamicMenuStore::instance(), krv::CommandRegistry::instance(),
                           krv::menuActionHost(app, broker, krv::requestContext()));
  krv::installLinkRequests(requests, krv::requestContext());
  // The headless server sets the guard's viewer flag from the command line and loads the startup
  // menus for the tool type. It then serves the current system with the shared request table,
  // which it captures by reference.
  app.setHeadlessServer([&requests](krv::Application& a, const krv::CommandLineResult& cmd) {
    krv::CurrentSystem::instance().guard().setViewer(cmd.viewer);
    krv::loadStartupMenus(krv::DynamicMenuStore::instance(), a.toolType(), a.appLog());
    return krv::serveWithoutWindows(a, cmd, krv::CurrentSystem::instance(), requests);
  });
  // The text endpoint scanner is installed before KWApp::Start is called.
  krv::installTextEndpointScanner();
  // Each batch registered here makes its own console output stream and a console error stream at
  // warning level, and returns the status of its command.
  app.registerBatch(krv::BatchCommand::kFiles,
                    [](krv::Application&, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream out;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      return krv::runFilesCommand(cmd.systemFile, out, err);
                    });
  // kRstate gets the whole command-line result rather than only the system file, as do kPack,
  // kPrint and kExport.
  app.registerBatch(krv::BatchCommand::kRstate,
                    [](krv::Application&, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream out;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      return krv::runRevisionCommand(cmd, out, err);
                    });
  // Resave is the one batch here that does more work after its command has given its status.
  app.registerBatch(krv::BatchCommand::kResave,
                    [](krv::Application&, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream log;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      int status = krv::runResaveCommand(cmd.systemFile, log, err);
                      // The process ends next and gives the nodes' memory back at once.
                      krv::CurrentSystem::instance().system().leaveNodesToExit();
                      return status;
                    });
  // The compare and analyzer batches install themselves on app instead of through a registerBatch
  // call here.
  krv::installCompareBatch(app);
  krv::installAnalyzerBatch(app);
  // The archive opener unpacks the archive and hands back the system file to open through
  // *systemFile. A failed unpack returns false with *err as unpackSystemArchive set it. On
  // success, the archive and the directory it went into are reported on a console error stream at
  // warning level.
  app.setArchiveOpener([](const std::string& archive, std::string* systemFile, std::string* err) {
    std::string directory;
    if (!krv::unpackSystemArchive(archive, systemFile, &directory, err)) return false;
    krv::ConsoleErrorStream log(krv::kLogWarning);
    log.print(krv::formatMessage(4105, "+ Unpacked %1 into %2\n", {archive, directory}),
              krv::kLogWarning);
    return true;
  });
  app.registerBatch(krv::BatchCommand::kCheckDiagrams, [](krv::Application&,
                                                          const krv::CommandLineResult& cmd) {
    krv::ConsoleOutputStream out;
    krv::ConsoleErrorStream err(krv::kLogWarning);
    // Only the system file and the checkAndFixDiagrams option are passed on.
    return krv::runCheckDiagramsCommand(cmd.systemFile, cmd.options.checkAndFixDiagrams, out, err);
  });
  app.registerBatch(krv::BatchCommand::kExtract, [](krv::Application&,
                                                    const krv::CommandLineResult& cmd) {
    krv::ConsoleOutputStream out;
    krv::ConsoleErrorStream err(krv::kLogWarning);
    // The comment option and the keywords from the command line go to the extract run as one
    // braced argument.
    return krv::runExtractCommand(cmd.systemFile, {cmd.options.comment, cmd.keywords}, out, err);
  });
  app.registerBatch(krv::BatchCommand::kChangeCase,
                    [&requests](krv::Application& a, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream out;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      return krv::runChangeCaseCommand(a, cmd, requests, out, err);
                    });
  app.registerBatch(krv::BatchCommand::kVork,
                    [](krv::Application& a, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream out;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      return krv::runVorkCommand(a, cmd, out, err);
                    });
  app.registerBatch(krv::BatchCommand::kPack,
                    [](krv::Application&, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream out;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      return krv::runPackCommand(cmd, out, err);
                    });
  app.registerBatch(krv::BatchCommand::kPrint,
                    [](krv::Application&, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream log;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      return krv::runPrintCommand(cmd, log, err);
                    });
  app.registerBatch(krv::BatchCommand::kExport,
                    [](krv::Application&, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream log;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      return krv::runExportCommand(cmd, log, err);
                    });
  app.registerBatch(krv::BatchCommand::kLinks,
                    [](krv::Application&, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream out;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      // runLinksCommand needs only the system file, like kFiles, kResave and
                      // kUpdate.
                      return krv::runLinksCommand(cmd.systemFile, out, err);
                    });
  app.registerBatch(
      krv::BatchCommand::kMoveFile, [](krv::Application&, const krv::CommandLineResult& cmd) {
        krv::ConsoleOutputStream log;
        krv::ConsoleErrorStream err(krv::kLogWarning);
        // The move takes its source and destination from the command line, along with the system
        // file.
        return krv::runMoveFileCommand(cmd.moveFrom, cmd.moveTo, cmd.systemFile, log, err);
      });
  app.registerBatch(krv::BatchCommand::kUpdate,
                    [](krv::Application&, const krv::CommandLineResult& cmd) {
                      krv::ConsoleOutputStream log;
                      krv::ConsoleErrorStream err(krv::kLogWarning);
                      return krv::runUpdateCommand(cmd.systemFile, log, err);
                    });
  // The main commands get a quit callback that captures app by reference and calls its
  // quitRequest.
  krv::installMainCommands(krv::CommandRegistry::instance(), krv::CurrentSystem::instance(),
                           [&app] { app.quitRequest(1); });
  krv::installEditCommands(krv::CommandRegistry::instance(), krv::CurrentSystem::instance());
  // The window module puts the print dialog in when it is loaded.
  krv::installPrintCommands(krv::CommandRegistry::instance(), krv::CurrentSystem::instance(),
                            nullptr);
  // The stop hook saves the current system's file history. A failure is written to the application
  // log with its reason.
  app.addStopHook([](krv::Application& a) {
    std::string err;
    if (!krv::CurrentSystem::instance().saveFileHistory(&err))
      a.appLog().print("Could not write the file history: " + err + "\n");
  });
#ifdef KRV_HAVE_UI
  // The windows, the compare window, the print dialog and the drawing of page images come from
  // a module loaded only by the runs that use them.
  krv::installWindowModuleLoader(app);
#else
  krv::installCairoImages();  // no window module without X: the image drawing is linked in
#endif
  // KWApp::Start receives the command line, and main returns what app.exitCode gives for Start's
  // status.
  int status = krv::KWApp::Start(argc, argv);
  return app.exitCode(status);
}
