#include "project/requests/SystemRequests.h"

#include <cstdio>

#include "app/OutputStreams.h"
#include "app/StringCatalog.h"
#include "comm/MessageCatalog.h"
#include "model/NodeKinds.h"
#include "model/NodeOperations.h"

namespace krv {
namespace {

// Requests without parameters take none: anything more is a fault of the sender.
ServiceReply isAvailable(const ServiceRequest& r) {
  ParameterReader in(r.body);
  if (!in.end(0)) return in.badParameters();
  return ServiceReply::ok();
}

// The files of the system's documents in tree order, as the -files command lists them.
ServiceReply listSystemFiles(const CurrentSystem& current, const ServiceRequest& r) {
  ParameterReader in(r.body);
  if (!in.end(0)) return in.badParameters();
  std::vector<std::string> files;
  current.system().walk([&files](KRVNode& node) {
    const OFileNode* file = asFileNode(&node);
    if (file && !file->fileName().empty()) files.push_back(fileNameForDisplay(node, true));
    return true;
  });
  return ServiceReply::ok().addList(files);
}

// One line per MSC document in tree order: its name and its file as shown to the user, each
// by the quoting rule of the system file.
ServiceReply listMSC(const CurrentSystem& current, const ServiceRequest& r) {
  ParameterReader in(r.body);
  if (!in.end(0)) return in.badParameters();
  std::string text;
  current.system().walk([&text](KRVNode& node) {
    if (node.kind() == NodeKind::kMSC)
      text += quoteString(node.name()) + " " + quoteString(fileNameForDisplay(node, true)) + "\n";
    return true;
  });
  return ServiceReply::ok().add(text);
}

// The bool asks for the whole path; without it only the file's name is given. A system that
// was never saved has no file: the text is empty.
ServiceReply systemFileName(const CurrentSystem& current, const ServiceRequest& r) {
  ParameterReader in(r.body);
  bool fullPath = false;
  if (!in.readBool(&fullPath) || !in.end(1)) return in.badParameters();
  std::string path = current.systemFileName();
  if (!fullPath) path = path.substr(path.find_last_of('/') + 1);
  return ServiceReply::ok().add(path);
}

}  // namespace

void installSystemRequests(ServiceRequestTable& table, CurrentSystem& current) {
  table.add({static_cast<int>(kSEISAVAILABLE), true, isAvailable});
  table.add({static_cast<int>(kSELISTSYSTEMFILES), true,
             [&current](const ServiceRequest& r) { return listSystemFiles(current, r); }});
  table.add({static_cast<int>(kSELISTMSC), true,
             [&current](const ServiceRequest& r) { return listMSC(current, r); }});
  table.add({static_cast<int>(kSEGETSYSTEMFILENAME), true,
             [&current](const ServiceRequest& r) { return systemFileName(current, r); }});
}

void installHeadlessStop(ServiceRequestTable& table, KWApp& app, CurrentSystem& current) {
  table.add({static_cast<int>(kSESTOP), false, [&app, &current](const ServiceRequest& r) {
               ParameterReader in(r.body);
               if (!in.end(0)) return in.badParameters();
               if (current.isModified())
                 return ServiceReply::failure(formatMessage(4010, "Cannot exit, system modified"));
               // The reply goes out before the loop sees the quit request.
               app.quitRequest(1);
               return ServiceReply::ok();
             }});
}

bool serveWithoutWindows(Application& app, const CommandLineResult& cmd, CurrentSystem& current,
                         ServiceRequestTable& table) {
  if (app.viroDezaduId() <= 0) {
    std::fprintf(stderr,
                 "%s: the analysis, make and print jobs are not available in this version\n",
                 app.toolName().c_str());
    return false;
  }
  if (!cmd.systemFile.empty()) {
    std::string err;
    if (!current.openSystem(cmd.systemFile, false, &err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return false;
    }
  }
  installHeadlessStop(table, app, current);
  return true;
}

}  // namespace krv
