/*
 * Serves the dynamic-menu requests: adding, deleting and clearing menus, adding items, and loading
 * and saving the menu file. Each handler decodes its body with a ParameterReader and passes the
 * work to the DynamicMenuStore, turning the store's result into a reply. menuActionHost builds the
 * host that menu items act through, tied to the broker, the command runner, the command registry
 * and the application log. serveMenuRequestsFirst lets the graphics application answer a request
 * found in the table directly from its menu message handler, replying through the broker.
 */
#include "project/requests/MenuRequests.h"

#include <climits>
#include <memory>
#include <vector>

#include "app/StatusCodes.h"
#include "comm/CommandRunner.h"
#include "comm/MessageCatalog.h"

namespace krv {
namespace {

enum : int {
  kSEMENUADD = 3151,
  kSEMENUDELETE = 3152,
  kSEMENUCLEAR = 3153,
  kSEMENUADDITEM = 3154,
  kSEMENULOAD = 3155,
  kSEMENUSAVE = 3156,
};

ServiceReply done(bool ok, const std::string& err) {
  return ok ? ServiceReply::ok() : ServiceReply::failure(err);
}

// namesOf and codeAt index the same names() list, so the position readEnum gives maps straight to
// its code.
std::vector<std::string_view> namesOf(const OptionEnum& e) {
  std::vector<std::string_view> names;
  for (const EnumName& n : e.names()) names.push_back(n.name);
  return names;
}

// The codes of the names, in the order namesOf gives them.
int codeAt(const OptionEnum& e, std::size_t index) { return e.names()[index].code; }

bool readInt32(ParameterReader& in, int* out, int minimum) {
  long long n = 0;
  if (!in.readInt(&n)) return false;
  // Accepted range is minimum to INT_MAX: -1 with a minimum of 0 is refused, as is 2147483648 with
  // any minimum.
  if (n < minimum || n > INT_MAX) return false;
  *out = static_cast<int>(n);
  return true;
}

// The item's values in the order of the request; false with the reason.
bool readItem(ParameterReader& in, DynamicMenuItem& item, std::string* why) {
  // Built once, on the first call.
  static const std::vector<std::string_view> scopes = namesOf(DynamicMenuItem::kScopeNames);
  static const std::vector<std::string_view> actions = namesOf(DynamicMenuItem::kActionNames);
  std::size_t scope = 0, action = 0;
  bool ok = in.readString(&item.ItemName) && in.readBool(&item.Separator) &&
            in.readString(&item.StatusbarText);
  // The integer reads get their own reason: a failed read or an out-of-range value with no reader
  // error gives the fixed integer text.
  if (ok && !(readInt32(in, &item.ProprietaryKey, INT_MIN) &&
              readInt32(in, &item.AttributeKey, INT_MIN))) {
    *why = in.error().empty() ? "Incorrect <integer> parameter" : in.error();
    return false;
  }
  ok = ok && in.readEnum(scopes, &scope) && in.readString(&item.ConfirmText) &&
       in.readEnum(actions, &action);
  if (ok && !readInt32(in, &item.MessageNumber, 0)) {
    *why = in.error().empty() ? "Incorrect <integer> parameter" : in.error();
    return false;
  }
  ok = ok && in.readString(&item.FormattedMessage) && in.readBool(&item.BlockCommand) &&
       in.readString(&item.FormattedCommand);
  // The tool operation of a TOOL_COMMAND item may follow.
  if (ok && !in.atEnd()) ok = in.readString(&item.ToolOperation);
  ok = ok && in.end(15);
  if (!ok) {
    *why = in.error();
    return false;
  }
  // The codes are set only after every parameter has been read.
  item.Scope = codeAt(DynamicMenuItem::kScopeNames, scope);
  item.ActionInterpretation = codeAt(DynamicMenuItem::kActionNames, action);
  return true;
}

ServiceReply addItem(DynamicMenuStore& store, const CommandRegistry& commands,
                     const ServiceRequest& r) {
  ParameterReader in(r.body);
  std::string menu, why;
  DynamicMenuItem item;
  if (!in.readString(&menu) || !readItem(in, item, &why)) {
    // readItem may fail with no reason of its own, when the menu name or an earlier read failed.
    // The reader's error then fills the gap, and with neither the reply is the bare "Bad
    // parameters".
    if (why.empty()) why = in.error();
    return ServiceReply::failure(why.empty() ? "Bad parameters" : "Bad parameters\n" + why);
  }
  std::string err;
  // The menu must exist before the item is checked or stored.
  if (!findMenu(store.menus(), menu))
    return ServiceReply::failure(menuText(menu_texts::kNoSuchMenu, {menu}));
  // A TOOL_COMMAND item must name a registered command whose name does not start with
  // kDynamicMenuPrefix.
  if (item.action() == MenuAction::kToolCommand &&
      (item.ToolOperation.starts_with(kDynamicMenuPrefix) || !commands.find(item.ToolOperation)))
    return ServiceReply::failure(menuText(menu_texts::kNoSuchItem, {item.ToolOperation}));
  return done(store.addItem(menu, std::move(item), &err), err);
}

ServiceReply load(DynamicMenuStore& store, KWOutputStream& log, const ServiceRequest& r) {
  ParameterReader in(r.body);
  std::string path;
  bool flag = false;
  if (!in.readString(&path) || !in.readBool(&flag) || !in.end(2)) return in.badParameters();
  // A true flag is refused as not implemented; only the false form loads.
  if (flag) return ServiceReply::failure(menuText(menu_texts::kNotImplemented));
  std::string err;
  if (store.load(path, log, &err)) return ServiceReply::ok();
  // A load failure is logged with the path and the reason, as well as returned.
  log.print(menuText(menu_texts::kLoadError) + "\n" + path + "\n" + err + "\n", kLogError);
  return ServiceReply::failure(err);
}

ServiceReply save(const DynamicMenuStore& store, const ServiceRequest& r) {
  ParameterReader in(r.body);
  std::string path, err;
  if (!in.readString(&path) || !in.end(1)) return in.badParameters();
  if (store.save(path, &err)) return ServiceReply::ok();
  return ServiceReply::failure(menuText(menu_texts::kSaveError) + "\n" + err);
}

// A request naming one menu, and maybe a second string that is read and not used.
template <typename F>
RequestHandler byName(int strings, F change) {
  return [strings, change](const ServiceRequest& r) {
    ParameterReader in(r.body);
    std::string name, unused;
    // strings is 1 or 2 (SEMENUADD reads two, the others one); end gets the same count, so extra
    // parameters are refused.
    if (!in.readString(&name) || (strings > 1 && !in.readString(&unused)) || !in.end(strings))
      return in.badParameters();
    std::string err;
    return done(change(name, &err), err);
  };
}

}  // namespace

void installMenuRequests(ServiceRequestTable& table, DynamicMenuStore& store,
                         const CommandRegistry& commands, KWOutputStream& log) {
  // The store pointer is captured by value, so the store must outlive the table's handlers.
  DynamicMenuStore* s = &store;
  table.add({kSEMENUADD, false, byName(2, [s](const std::string& name, std::string* err) {
               return s->addMenu(name, err);
             })});
  table.add({kSEMENUDELETE, false, byName(1, [s](const std::string& name, std::string* err) {
               return s->deleteMenu(name, err);
             })});
  table.add({kSEMENUCLEAR, false, byName(1, [s](const std::string& name, std::string* err) {
               return s->clearMenu(name, err);
             })});
  table.add({kSEMENUADDITEM, false,
             [s, &commands](const ServiceRequest& r) { return addItem(*s, commands, r); }});
  table.add({kSEMENULOAD, false, [s, &log](const ServiceRequest& r) { return load(*s, log, r); }});
  table.add({kSEMENUSAVE, false, [s](const ServiceRequest& r) { return save(*s, r); }});
}

MenuActionHost menuActionHost(KWApp& app, BrokerConnection& broker, RequestContext& context) {
  MenuActionHost host{context.current};
  host.buffers = &context.buffers;
  host.send = [&broker](int message, const std::string& body, std::string* err) {
    // Without a broker connection the send fails with the status text of 1001 and nothing is
    // broadcast.
    if (!broker.client().connected()) {
      *err = statusText(1001);
      return false;
    }
    KWStringOutputStream out;
    if (broker.broadcastMessage(message, body, &out)) return true;
    *err = out.str();
    while (!err->empty() && err->back() == '\n') err->pop_back();
    return false;
  };
  host.run = [](const std::string& command, bool wait, int* status, std::string* err) {
    return runCommand(command, wait, status, err);
  };
  host.commands = &CommandRegistry::instance();
  host.log = &app.appLog();
  return host;
}

void serveMenuRequestsFirst(GraphicsApplication& app, BrokerConnection& broker,
                            const ServiceRequestTable& table) {
  app.setMenuMessageHandler([&broker, &table](int number, int sender, std::string_view body) {
    // Returning false leaves the message to the application's other handling: non-requests and
    // numbers the table doesn't know.
    if (messageClass(number) != MessageClass::kRequest) return false;
    const RequestEntry* entry = table.find(number);
    if (!entry) return false;
    RequestHandler handler = entry->handler;
    ServiceReply answer = handler(ServiceRequest{number, sender, body});
    (void)broker.reply(sender, number, answer.body());
    return true;
  });
}

}  // namespace krv
