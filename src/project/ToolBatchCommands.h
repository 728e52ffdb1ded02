// The batch commands that other tools carry out, reached through virodezadu: "-changecase"
// through the cross-reference tool and "-vork" through the TTCN tool.
#pragma once

#include "app/Application.h"
#include "app/OutputStreams.h"
#include "comm/RequestTable.h"

namespace krv {

// Starts the cross-reference tool with " -nographics ", sends it SEXREFCHANGECASE with the
// argument of -changecase and waits for SECHANGECASEFINISHEDNOTIFY ("Change case completed.").
// Status 2 when the tool finished, 0 when it could not be reached or refused.
int runChangeCaseCommand(Application& app, const CommandLineResult& cmd,
                         ServiceRequestTable& requests, KWOutputStream& out, KWOutputStream& err);

// Starts the TTCN tool with the arguments of -vork as its start argument. Status 2 when
// virodezadu started it, 0 when no virodezadu runs or none is configured.
int runVorkCommand(Application& app, const CommandLineResult& cmd, KWOutputStream& out,
                   KWOutputStream& err);

}  // namespace krv
