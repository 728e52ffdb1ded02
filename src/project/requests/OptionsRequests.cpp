/*
 * Serves the current system's option records as requests. The getters are added to the table
 * directly, each as a lambda that holds current by reference and may run while busy; they take no
 * parameters (the directory getter takes one bool) and reply with the fields in a fixed order. The
 * setters go through installLayouts, so they start from decoded parameters, are refused while the
 * guard refuses touching files, and mark the system modified. optionsFromSystemFile loads another
 * system file apart from the current one and replies with its option sections as text.
 */
#include "project/requests/OptionsRequests.h"

#include "app/OutputStreams.h"
#include "comm/MessageCatalog.h"
#include "model/SystemFileReader.h"
#include "model/SystemOptions.h"
#include "model/SystemPaths.h"

namespace krv {
namespace {

ServiceReply stateMatrixOptions(const StateMatrixOptions& o, const ServiceRequest& r) {
  ParameterReader in(r.body);
  // A body that in.end rejects for the count read so far (here none) gets in.badParameters() as
  // its reply, before any field is read.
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

// The option sections of another system file, as a save would write them there: the file is read
// beside the current system, whose options it leaves alone (the request is served while busy).
// A relative path is taken from the current system's directory.
ServiceReply optionsFromSystemFile(const CurrentSystem& current, const ServiceRequest& r) {
  ParameterReader in(r.body);
  std::string path;
  if (!in.readString(&path) || !in.end(1)) return in.badParameters();
  // An empty path fails at once, before any expansion or lookup, and the reply carries it as
  // given.
  if (path.empty()) return ServiceReply::failure("Error when opening file\n" + path);
  // Only a path whose first character is '$' is expanded.
  if (path[0] == '$') path = expandDollarPath(path);
  path = makeAbsolute(path, current.system().pathBase());
  KRVSystem other;
  SystemOptions options;
  // The records are reset, then attached to other, the system the file is loaded into; the current
  // system's records are never touched here.
  options.reset();
  options.attach(other);
  KWStringOutputStream log;
  std::string messages;
  // Only kNoHeader counts as failure; any other status still replies with the records as they were
  // read.
  if (loadSystemFile(path, other, false, log, &messages) == SystemReadStatus::kNoHeader) {
    while (!messages.empty() && messages.back() == '\n') messages.pop_back();
    return ServiceReply::failure("Error when opening file\n" + path +
                                 (messages.empty() ? "" : "\n" + messages));
  }
  std::string text;
  for (const KRVOptions* record : options.records()) {
    std::string lines;
    record->Write(lines, true);
    // Each section is its name on a line of its own, followed by the lines the record wrote.
    text += std::string(record->sectionName()) + "\n" + lines;
  }
  return ServiceReply::ok().add(text);
}

ServiceReply setStateMatrixOptions(RequestContext& c, const RequestParams& p) {
  // A non-empty refusal from the guard ends the request before any option changes.
  std::string refusal = c.current.guard().refusal(Touches::kFiles);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  StateMatrixOptions& o = c.current.options().stateMatrix;
  o.Filter = p.text(0);
  bool* flags[] = {&o.ShowSelected, &o.SortSignals, &o.SortStates, &o.Calls,
                   &o.Nextstates,   &o.Outputs,     &o.PageNumbers};
  // Parameter 0 is the filter string, so flag i comes from parameter i + 1: ShowSelected from 1 up
  // to PageNumbers from 7, matching the layout "sbbbbbbb".
  for (std::size_t i = 0; i < std::size(flags); ++i) *flags[i] = p.flag(i + 1);
  // Marking the system modified means the new values are written with the next save.
  c.current.setModified(true);
  return ServiceReply::ok();
}

ServiceReply setIndexOptions(RequestContext& c, const RequestParams& p) {
  std::string refusal = c.current.guard().refusal(Touches::kFiles);
  if (!refusal.empty()) return ServiceReply::failure(refusal);
  IndexOptions& o = c.current.options().index;
  o.ShowSelectedTypes = p.flag(0);
  o.ShowSelectedUses = p.flag(1);
  o.ShowSelectedDiagrams = p.flag(2);
  o.NameFirst = p.flag(3);
  o.FilterTypes = p.text(4);
  o.FilterUses = p.text(5);
  o.FilterDiagrams = p.text(6);
  o.IndexAppearance = p.text(7);
  c.current.setModified(true);
  return ServiceReply::ok();
}

// Each layout's letters give the parameter types by index as the setter reads them; false keeps
// both setters out while busy.
constexpr RequestLayout kOptionSetters[] = {
    {kSESETTEOPTIONS, "sbbbbbbb", false, setStateMatrixOptions},
    {kSESETINDEXOPTIONS, "bbbbssss", false, setIndexOptions},
};

}  // namespace

void installOptionSetters(ServiceRequestTable& table, RequestContext& context) {
  installLayouts(table, context, kOptionSetters);
}

void installOptionsRequests(ServiceRequestTable& table, CurrentSystem& current) {
  // true lets the getters run while busy; current is captured by reference and must outlive the
  // table.
  table.add({static_cast<int>(kSEGETTEOPTIONS), true, [&current](const ServiceRequest& r) {
               return stateMatrixOptions(current.options().stateMatrix, r);
             }});
  table.add({static_cast<int>(kSEGETDIRECTORY), true, [&current](const ServiceRequest& r) {
               return directory(current.options().directories, r);
             }});
  table.add({static_cast<int>(kSEGETINDEXOPTIONS), true, [&current](const ServiceRequest& r) {
               return indexOptions(current.options().index, r);
             }});
  table.add({static_cast<int>(kSEGETOPTIONSFROMKRVFILE), true,
             [&current](const ServiceRequest& r) { return optionsFromSystemFile(current, r); }});
}

}  // namespace krv
