// Which drawable prints a destination format code. The PostScript family registers itself;
// other formats add their own creators for their codes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "print/PrintDrawable.h"

namespace krv {

// Destination format codes of a print job.
enum DestinationFormatCode : int {
  kFormatPostScript = 0,
  kFormatEPS = 1,
  kFormatEPSDir = 2,
  kFormatMIF = 3,
  kFormatMIFDir = 4,
  kFormatMIFFrameMaker = 5,
  kFormatInterleaf = 6,
  kFormatInterleafDir = 7,
  kFormatHTML = 8,
};

// True for the codes whose output is one file per printed item, in a directory.
bool formatWritesDirectory(int code);

class PrintDrawableFactory {
 public:
  virtual ~PrintDrawableFactory() = default;
  // The drawable for code; null when no drawable exists for it. destination is the output
  // file or directory the job names.
  virtual std::unique_ptr<PrintDrawable> create(int code, const std::string& destination) const = 0;

  // The process-wide factory.
  static PrintDrawableFactory& instance();
};

class KWPrintDrawableFactory final : public PrintDrawableFactory {
 public:
  using Creator = std::function<std::unique_ptr<PrintDrawable>(const std::string& destination)>;
  KWPrintDrawableFactory();
  std::unique_ptr<PrintDrawable> create(int code, const std::string& destination) const override;
  // Adds or replaces the creator of a code from 0 to 8.
  void registerFormat(int code, Creator creator);

 private:
  std::map<int, Creator> creators_;
};

// The process-wide factory as its implementation, to register formats with.
KWPrintDrawableFactory& drawableFactory();

}  // namespace krv
