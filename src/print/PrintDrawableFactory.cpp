/*
 * Maps each destination format code to a creator that builds its drawable from the job's
 * destination. The constructor registers every code from 0 to 8, the map keeps one creator per
 * code, and create looks a code up and calls its creator. The single factory is built on first use
 * and also serves as the base class's instance.
 */
#include "print/PrintDrawableFactory.h"

#include "print/EPSDrawable.h"
#include "print/InterleafDrawable.h"
#include "print/MIFDrawable.h"
#include "print/PostScriptDrawable.h"
#include "print/WebDrawable.h"

namespace krv {

// True only for the three directory codes and HTML; plain EPS writes a single file.
bool formatWritesDirectory(int code) {
  return code == kFormatEPSDir || code == kFormatMIFDir || code == kFormatInterleafDir ||
         code == kFormatHTML;
}

KWPrintDrawableFactory::KWPrintDrawableFactory() {
  // Single-file formats ignore destination; the directory formats, HTML and the FrameMaker one
  // receive it.
  registerFormat(kFormatPostScript,
                 [](const std::string&) { return std::make_unique<PostScriptDrawable>(); });
  registerFormat(kFormatEPS, [](const std::string&) { return std::make_unique<EPSDrawable>(); });
  registerFormat(kFormatEPSDir,
                 [](const std::string& dir) { return std::make_unique<EPSDirDrawable>(dir); });
  registerFormat(kFormatMIF, [](const std::string&) { return std::make_unique<MIFDrawable>(); });
  registerFormat(kFormatMIFDir,
                 [](const std::string& dir) { return std::make_unique<MIFDirDrawable>(dir); });
  registerFormat(kFormatMIFFrameMaker, [](const std::string& file) {
    return std::make_unique<MIFFrameMakerDrawable>(file, "imaker");
  });
  registerFormat(kFormatInterleaf,
                 [](const std::string&) { return std::make_unique<InterleafDrawable>(); });
  registerFormat(kFormatInterleafDir, [](const std::string& dir) {
    return std::make_unique<InterleafDirDrawable>(dir);
  });
  registerFormat(kFormatHTML,
                 [](const std::string& dir) { return std::make_unique<WebDrawable>(dir); });
}

void KWPrintDrawableFactory::registerFormat(int code, Creator creator) {
  // Codes outside 0 to 8 are dropped without a message, so create returns null for them.
  if (code < 0 || code > kFormatHTML) return;
  creators_[code] = std::move(creator);
}

std::unique_ptr<PrintDrawable> KWPrintDrawableFactory::create(
    int code, const std::string& destination) const {
  auto it = creators_.find(code);
  if (it == creators_.end()) return nullptr;
  return it->second(destination);
}

KWPrintDrawableFactory& drawableFactory() {
  // A function-local static, built on the first call; instance below returns this same object.
  static KWPrintDrawableFactory factory;
  return factory;
}

PrintDrawableFactory& PrintDrawableFactory::instance() { return drawableFactory(); }

}  // namespace krv
