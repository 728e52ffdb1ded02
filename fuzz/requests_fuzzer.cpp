// Arbitrary requests and notifications, as another tool could send them, through the request
// table's decoder and handlers against a copy of the demo system. An input is a sequence of
// messages separated by 0xFF bytes: the first byte of each picks the message, the rest is its
// body.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "comm/MessageCatalog.h"
#include "comm/RequestTable.h"
#include "project/CurrentSystem.h"
#include "project/requests/BufferRequests.h"
#include "project/requests/OptionsRequests.h"
#include "project/requests/SessionRequests.h"
#include "project/requests/StructureRequests.h"
#include "project/requests/SystemRequests.h"

namespace {

// Every number the table serves or acts on; the order is the seed corpus's first bytes.
constexpr long kNumbers[] = {
    krv::kSELOADNOTIFY,
    krv::kSEUNLOADNOTIFY,
    krv::kSEDIRTYNOTIFY,
    krv::kSESAVENOTIFY,
    krv::kSEUNDIRTYNOTIFY,
    krv::kSESDLECHANGENAMENOTIFY,
    krv::kSEREFERENCESYMBOLADDEDEXNOTIFY,
    krv::kSEREFERENCESYMBOLREMOVEDEXNOTIFY,
    krv::kSEMSCEADDNOTIFY,
    krv::kSESTOPNOTIFY,
    krv::kSEPOPUP,
    krv::kSESAVEALL,
    krv::kSESHOWREF,
    krv::kSEOPENSYSTEM,
    krv::kSELISTSYSTEMFILES,
    krv::kSELISTSTRUCTURE,
    krv::kSEGETCONNECTION,
    krv::kSEGETCONNECTIONUP,
    krv::kSECONNECTDIAGRAM,
    krv::kSEREQUESTHEADING,
    krv::kSEMOVEIFQUIT,
    krv::kSELISTMSC,
    krv::kSESETSELECTIONONDIAGRAM,
    krv::kSEISAVAILABLE,
    krv::kSEGETDIRECTORY,
    krv::kSEGETASSOCLIST,
    krv::kSENEWSYSTEM,
    krv::kSEGETSUBSTRUCTURE,
    krv::kResolveMultipleBuffers,
    krv::kSELISTOMFILES,
    krv::kSEGETIGNOREVALUES,
    krv::kSESHOWDIAGRAM,
    krv::kSEGETSYSTEMFILENAME,
    krv::kSEVARNESETPARAMETER,
    krv::kSEVARNEGETPARAMETER,
    krv::kSENEWSTART,
    krv::kSEGETTEOPTIONS,
    krv::kSESETTEOPTIONS,
    krv::kSEISGROUPEDITABLE,
    krv::kSEGETINDEXOPTIONS,
    krv::kSESETINDEXOPTIONS,
    krv::kSEREVERTSPECIFICNODE,
    krv::kSEGETGROUPFILEPATH,
    krv::kBufferFile,
    krv::kSEOPENDIALOGSYSTEM,
    krv::kSEPOPUPANALYZEDIALOG,
    krv::kSERECURSIVEUPDATE,
};

struct Harness {
  krv::ServiceRequestTable table;
  std::string dir;
  std::string demo;

  Harness() {
    // The handlers save and open systems: they work on a copy, never on the repository's.
    char tmpl[] = "/tmp/krvfuzzXXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : "";
    const char* source = std::getenv("KRV_DEMO");
    std::filesystem::copy(source ? source : KRV_DEMO_DIR, dir + "/demo",
                          std::filesystem::copy_options::recursive);
    demo = dir + "/demo/demo.krv";
    krv::CurrentSystem& current = krv::CurrentSystem::instance();
    krv::RequestContext& context = krv::requestContext();
    krv::installSystemRequests(table, current);
    krv::installOptionsRequests(table, current);
    krv::installOptionSetters(table, context);
    krv::installSessionRequests(table, context);
    krv::installStructureRequests(table, context);
    krv::installBufferRequests(table, context);
    krv::installEditorNotifications(table, context);
  }

  ~Harness() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  // Each input starts from the demo as saved, with one editor buffer (id 1) on its top diagram.
  // The system is read again only when the last input changed or replaced it: reading it is
  // most of the time an input takes.
  void reset() {
    krv::CurrentSystem& current = krv::CurrentSystem::instance();
    if (current.isModified() || current.systemFileName() != demo || current.roots().empty()) {
      current.setModified(false);
      std::string err;
      (void)current.openSystem(demo, false, &err);
    }
    serve(krv::kSEUNLOADNOTIFY, "1");
    serve(krv::kSELOADNOTIFY,
          "1 " + std::filesystem::path(demo).parent_path().string() + "/demo.ssy 1 Demo");
  }

  void serve(long number, std::string_view body) {
    krv::ServiceRequest r{static_cast<int>(number), 5, body};
    if (const krv::RequestEntry* e = table.find(r.number)) {
      krv::ServiceReply reply = e->handler(r);
      (void)reply.body();
    } else if (const krv::NotificationHandler* n = table.findNotification(r.number)) {
      (*n)(r);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  harness.reset();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    std::size_t end = rest.find('\xff');
    std::string_view one = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (one.empty()) continue;
    long number = kNumbers[static_cast<unsigned char>(one[0]) % std::size(kNumbers)];
    harness.serve(number, one.substr(1));
  }
  return 0;
}
