// Requests that name an editor buffer (the id an editor gave in its load notification), and the
// editor notifications that keep the tree in step with the buffers.
#pragma once

#include "project/requests/RequestContext.h"

namespace krv {

// SEGETCONNECTION, SEGETCONNECTIONUP, SECONNECTDIAGRAM, SEREQUESTHEADING, SEMOVEIFQUIT,
// SEGETASSOCLIST, SEGETIGNOREVALUES, SEISGROUPEDITABLE, SEREVERTSPECIFICNODE,
// SEGETGROUPFILEPATH, 5131 and 5156.
void installBufferRequests(ServiceRequestTable& table, RequestContext& context);

// The load, unload, dirty and save notifications and the SDL, MSC and object-model editor
// events.
void installEditorNotifications(ServiceRequestTable& table, RequestContext& context);

}  // namespace krv
