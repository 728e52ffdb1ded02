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

// Shows node's document: the editor holding it in a buffer is asked to show it (SESHOW), or its
// editor is started on its file. False with *err when there is no broker, no editor for its
// kind, no file, or the editor refused.
bool showDocumentInEditor(RequestContext& context, OFileNode& node, std::string* err);

}  // namespace krv
