// What the request handlers of every family work on, and the table form they are registered
// in: number, parameter layout, allowed while busy, handler. The handler starts from decoded,
// typed parameters; a body that does not fit the layout never reaches it.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>

#include "app/CommandLine.h"
#include "app/KWApp.h"
#include "comm/RequestTable.h"
#include "project/CurrentSystem.h"
#include "project/EditorBuffers.h"
#include "project/UserInterface.h"

namespace krv {

struct RequestContext {
  CurrentSystem& current;
  EditorBuffers& buffers;
  // The main window when there is one; a run without windows answers by fixed rules.
  UserInterface* window = nullptr;
  // Runs a command line inside the running session (SENEWSTART): opens its system and runs
  // its batch command. False with *err when that failed.
  std::function<bool(const CommandLineResult& cmd, std::string* err)> runCommandLine;
  // Sends a request to another tool without waiting for its reply (asking an editor to save).
  std::function<bool(int receiver, int message, const std::string& body)> sendToTool;
  // A synchronous request to another tool: true when it answered with success, else *err says
  // why (no answer, refused, failed).
  std::function<bool(int receiver, int message, const std::string& body, std::string* err)>
      callTool;
  // Starts the editor of toolType on file through the broker.
  std::function<bool(int toolType, const std::string& file, std::string* err)> startEditor;
  // The values SEVARNESETPARAMETER keeps for the session.
  std::map<std::string, std::string> sessionParameters;

  // The window, or the answerer of a run without windows.
  UserInterface& ui();
};

using LayoutHandler = ServiceReply (*)(RequestContext& context, const RequestParams& params);

struct RequestLayout {
  long number;
  const char* layout;  // RequestParams letters: i int, u unsigned, b bool, s string
  bool allowedWhileBusy;
  LayoutHandler handler;
};

// Adds every entry of layouts to table; a body that does not fit its layout is answered
// "Bad parameters" and the reason.
void installLayouts(ServiceRequestTable& table, RequestContext& context,
                    std::span<const RequestLayout> layouts);

// The context of this process's requests; its window is set once one is open.
RequestContext& requestContext();

}  // namespace krv
