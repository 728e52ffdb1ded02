#include "project/requests/OptionsRequests.h"

#include "comm/MessageCatalog.h"

namespace krv {
namespace {

ServiceReply stateMatrixOptions(const StateMatrixOptions& o, const ServiceRequest& r) {
  ParameterReader in(r.body);
  if (!in.end(0)) return in.badParameters();
  return ServiceReply::ok()
      .add(o.Filter)
      .addBool(o.ShowSelected)
      .addBool(o.SortSignals)
      .addBool(o.SortStates)
      .addBool(o.Calls)
      .addBool(o.Nextstates)
      .addBool(o.Outputs)
      .addBool(o.PageNumbers);
}

ServiceReply indexOptions(const IndexOptions& o, const ServiceRequest& r) {
  ParameterReader in(r.body);
  if (!in.end(0)) return in.badParameters();
  return ServiceReply::ok()
      .addBool(o.ShowSelectedTypes)
      .addBool(o.ShowSelectedUses)
      .addBool(o.ShowSelectedDiagrams)
      .addBool(o.NameFirst)
      .add(o.FilterTypes)
      .add(o.FilterUses)
      .add(o.FilterDiagrams)
      .add(o.IndexAppearance);
}

// The bool asks for the target directory (where generated files go); without it the source
// directory is given. Both are absolute, a "$" reference left as the system file holds it.
ServiceReply directory(const DirectoryOptions& o, const ServiceRequest& r) {
  ParameterReader in(r.body);
  bool target = false;
  if (!in.readBool(&target) || !in.end(1)) return in.badParameters();
  return ServiceReply::ok().add(target ? o.absoluteTarget() : o.absoluteSource());
}

}  // namespace

void installOptionsRequests(ServiceRequestTable& table, CurrentSystem& current) {
  table.add({static_cast<int>(kSEGETTEOPTIONS), true, [&current](const ServiceRequest& r) {
               return stateMatrixOptions(current.options().stateMatrix, r);
             }});
  table.add({static_cast<int>(kSEGETDIRECTORY), true, [&current](const ServiceRequest& r) {
               return directory(current.options().directories, r);
             }});
  table.add({static_cast<int>(kSEGETINDEXOPTIONS), true, [&current](const ServiceRequest& r) {
               return indexOptions(current.options().index, r);
             }});
}

}  // namespace krv
