// The SEMENU requests through which other tools add, remove, load and save the user's menus of
// this tool. They are the graphical application's own and are served before Trellisor's
// request table.
#pragma once

#include "app/GraphicsApplication.h"
#include "comm/BrokerConnection.h"
#include "comm/RequestTable.h"
#include "project/CommandRegistry.h"
#include "project/DynamicMenuCommands.h"
#include "project/DynamicMenuStore.h"
#include "project/requests/RequestContext.h"

namespace krv {

// SEMENUADD (menu name, a string not used), SEMENUDELETE (menu name), SEMENUCLEAR (menu name),
// SEMENUADDITEM (menu name and the item's values in file order: ItemName, Separator,
// StatusbarText, ProprietaryKey, AttributeKey, Scope by name, ConfirmText, ActionInterpretation
// by name, MessageNumber, FormattedMessage, BlockCommand, FormattedCommand, and an optional last
// ToolOperation for a TOOL_COMMAND item, which must name a command of commands), SEMENULOAD
// (file, bool: set gives "Not implemented"; warnings go to log) and SEMENUSAVE (file).
void installMenuRequests(ServiceRequestTable& table, DynamicMenuStore& store,
                         const CommandRegistry& commands, KWOutputStream& log);

// Serves the requests of table at app's level through broker: a request found there is
// answered before the application sees it.
void serveMenuRequestsFirst(GraphicsApplication& app, BrokerConnection& broker,
                            const ServiceRequestTable& table);

// What the items act through in this process: messages go through broker to every tool,
// commands to /bin/sh, tool commands to the registry, problems to app's log.
MenuActionHost menuActionHost(KWApp& app, BrokerConnection& broker, RequestContext& context);

}  // namespace krv
