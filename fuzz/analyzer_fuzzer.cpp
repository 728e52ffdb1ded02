// Feeds arbitrary text to the two readers of Analyzer text: the analysis options kept as Analyzer
// commands in the oldest system files, and the splitting of Analyzer output into build-log
// reports. The first byte chooses the reader (and for the log, how the text is cut into writes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "options/OldAnalyzerCommands.h"
#include "project/BuildLog.h"
#include "project/ErrorLog.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void oldCommands(std::string_view text, uint8_t answers) {
  krv::AnalyzeOptions a;
  krv::MakeOptions m;
  int asked = 0;
  (void)krv::readOldAnalyzerCommands(text, a, m, [&](const std::string& why) {
    check(why.starts_with("Unknown KRV2 analyzer command "));
    return ((answers >> (asked++ % 8)) & 1) != 0;
  });
  check(a.ErrorLimit >= 1 && a.ErrorLimit <= 1000);
  check(m.PrefixType >= krv::MakeDefs::kPrefixNo && m.PrefixType <= krv::MakeDefs::kSpecial);
  check(m.Separation >= krv::MakeDefs::kSeparationNo &&
        m.Separation <= krv::MakeDefs::kSeparationFull);
  std::string out;
  a.Write(out, false);
  m.Write(out, false);
}

class Collect final : public krv::LogSink {
 public:
  void appendLog(const krv::LogPiece& piece) override {
    text += piece.text;
    log.appendLog(piece);
  }
  std::string text;
  krv::BuildLog log;
};

void logText(std::string_view text, uint8_t chunkByte) {
  size_t chunk = chunkByte % 16 + 1;
  std::string joined;
  size_t reports = 0;
  for (const krv::LogPiece& p : krv::splitLogText(text)) {
    check(!p.text.empty() && p.text.back() == '\n');
    check(!p.report || p.text.starts_with("#KRV"));
    reports += p.report;
    joined += p.text;
  }
  // Streamed in pieces of any size, the error stream passes the same text on.
  Collect sink;
  krv::ErrorLog stream(&sink);
  for (size_t at = 0; at < text.size(); at += chunk) stream.append(text.substr(at, chunk));
  stream.flush();
  check(sink.text == joined);
  // Navigation visits each report at most once going down.
  sink.log.setNavigationLevel(krv::NavigationLevel::kAll);
  size_t visited = 0;
  while (sink.log.navigateDown()) check(++visited <= reports);
  check(visited == reports);
  krv::ReportFilter filter;
  filter.setFilterText(text.substr(0, text.find('\n')));
  filter.setIgnoredReports(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (data[0] & 1)
    logText(text, data[1]);
  else
    oldCommands(text, data[1]);
  return 0;
}
