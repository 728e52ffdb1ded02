// The link requests of the editors (create, delete, count and list links, the endpoint
// structure, showing an endpoint, making a buffer's endpoints permanent), the endpoint
// notifications that go to and come from the editors, and the process's link manager.
#pragma once

#include <functional>
#include <string>

#include "comm/RequestTable.h"
#include "links/LinkManager.h"
#include "project/requests/RequestContext.h"

namespace krv {

// The link manager of the current system's link model.
LinkManager& linkManager();

// Told whenever the link model changed (the link window shows it again).
void setLinkViewListener(std::function<void()> listener);
// Asked to show the link window (request 5133); nothing happens without one.
void setLinkWindowOpener(std::function<void()> opener);
// Shows the link window; false when there is none (no display).
bool openLinkWindow();

// An endpoint as another tool names it, its file made full against the system's path base.
LinkEndpoint endpointInSystem(RequestContext& c, LinkEndpoint endpoint);

// Has the endpoint's document shown in its editor, and there its anchor. WORD endpoints are
// shown by the ShowEndpointAnchor program of the LINKMANAGER_SERVICES directories, given the
// endpoint as its one argument. False with *err (empty when there is nothing to say).
bool showEndpoint(RequestContext& c, const LinkEndpoint& endpoint, std::string* err);

// Every link request, and the endpoint and save notifications; after the editor notifications
// are installed, since the save notification is extended.
void installLinkRequests(ServiceRequestTable& table, RequestContext& context);

}  // namespace krv
