/*
 * Supplies a user interface even when no window is open, wraps each layout entry into a table
 * handler that decodes the body before calling it, and holds this process's single request
 * context.
 */
#include "project/requests/RequestContext.h"

#include "project/HeadlessUserInterface.h"

namespace krv {

UserInterface& RequestContext::ui() {
  // One headless answerer is shared by every call made while window is null.
  static HeadlessUserInterface headless;
  return window ? *window : headless;
}

void installLayouts(ServiceRequestTable& table, RequestContext& context,
                    std::span<const RequestLayout> layouts) {
  for (const RequestLayout& l : layouts) {
    table.add(
        {static_cast<int>(l.number), l.allowedWhileBusy, [&context, l](const ServiceRequest& r) {
           RequestParams params;
           std::string reason;
           if (!decodeParameters(l.layout, r.body, &params, &reason))
             return ServiceReply::failure("Bad parameters\n" + reason);
           return l.handler(context, params);
         }});
  }
}

RequestContext& requestContext() {
  static EditorBuffers buffers(CurrentSystem::instance());
  // The window starts null and every callback empty.
  static RequestContext context{CurrentSystem::instance(), buffers, nullptr, {}, {}, {}, {}, {}};
  return context;
}

}  // namespace krv
