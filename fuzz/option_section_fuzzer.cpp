// Feeds arbitrary option sections to every stored option record. Whatever a section holds,
// reading never fails hard, and the section a record writes reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "options/AnalyzeOptions.h"
#include "options/DirectoryOptions.h"
#include "options/ImportOptions.h"
#include "options/MakeOptions.h"
#include "options/OptionRecords.h"
#include "options/PrintOptions.h"
#include "options/ViewOptions.h"

namespace {

// Picks one of thirteen record types from a byte modulo 13: cases 0 to 11 name one type each, and
// a remainder of 12 gives PrintInfo, so byte 25 (25 % 13 = 12) builds a PrintInfo. The same byte
// always gives a fresh record of the same type, which the round trip below needs.
std::unique_ptr<krv::KRVOptions> makeRecord(uint8_t which) {
  switch (which % 13) {
    case 0:
      return std::make_unique<krv::AnalyzeOptions>();
    case 1:
      return std::make_unique<krv::MakeOptions>();
    case 2:
      return std::make_unique<krv::DirectoryOptions>();
    case 3:
      return std::make_unique<krv::H2SDLOptions>();
    case 4:
      return std::make_unique<krv::CPP2SDLOptionsStruct>();
    case 5:
      return std::make_unique<krv::StateMatrixOptions>();
    case 6:
      return std::make_unique<krv::IndexOptions>();
    case 7:
      return std::make_unique<krv::GeneratePackageOptions>();
    case 8:
      return std::make_unique<krv::PackOptions>();
    case 9:
      return std::make_unique<krv::ChapterOptions>();
    case 10:
      return std::make_unique<krv::ViewOptions>();
    case 11:
      return std::make_unique<krv::PrintOptions>();
    default:
      return std::make_unique<krv::PrintInfo>();
  }
}

// Each key and value that forEachOptionLine finds goes to ReadOption; its result is ignored, so a
// bad line only adds to the warnings and the next line is still read.
void readInto(krv::KRVOptions& record, std::string_view text, krv::KWOutputStream* warnings) {
  krv::forEachOptionLine(text, [&](std::string_view key, const std::string& value) {
    (void)record.ReadOption(key, value, warnings);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chose the record type and is not part of the section; an empty input has no
  // such byte and returns above.
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  krv::KWStringOutputStream warnings;
  std::unique_ptr<krv::KRVOptions> record = makeRecord(data[0]);
  readInto(*record, text, &warnings);

  std::string first, second, analyzer;
  record->Write(first, true);
  // The false form is written too, only to run that path; its text is never compared.
  record->Write(analyzer, false);
  // A fresh record of the same type reads the first text back, and writing it again must give the
  // same text; otherwise the trap stops the run so the input is kept.
  std::unique_ptr<krv::KRVOptions> again = makeRecord(data[0]);
  readInto(*again, first, &warnings);
  again->Write(second, true);
  if (first != second) __builtin_trap();
  return 0;
}
