/*
 * Copies the overview sequence of an open SDL diagram into a new overview file. The source's
 * object name and overview bytes are read first, then a file of type overview is created with that
 * name and version, opened for update, given the bytes and closed. Each failing step logs a
 * message with the path and the error text and stops; success is logged with both paths.
 */
#include "diagram/OverviewExtractor.h"

#include <vector>

#include "app/StringCatalog.h"
#include "diagram/DiagramTypeCode.h"

namespace krv {

bool extractOverview(SDLObject& source, const std::string& sourcePath,
                     const std::string& targetPath, int version, KWOutputStream& log) {
  if (targetPath.empty()) {
    log.print("Failed to generate overview file name", kLogError);
    return false;
  }
  std::string err, name;
  std::vector<std::uint8_t> bytes;
  // Either read failure is logged with the source path, before any target file exists.
  if (!source.getString(kSDString, "ObjectName", &name, &err) ||
      !source.readSequenceBytes(kSDOverviewInformation, kOverviewComponent, &bytes, &err)) {
    log.print(
        substituteArgs("%1\nFailed to write overview diagram sequence\n%2\n", {sourcePath, err}),
        kLogError);
    return false;
  }
  // From here on a failure leaves the created target file in place; this function does not remove
  // it.
  if (!SDLObject::createFile(targetPath, name, DiagramTypeCode::kOverview, version, &err)) {
    log.print(substituteArgs("Failed to create overview diagram file\n%1\n%2\n", {targetPath, err}),
              kLogError);
    return false;
  }
  SDLObject target;
  if (!target.openForUpdate(targetPath, version, &err)) {
    log.print(substituteArgs("Failed to open overview diagram file\n%1\n%2\n", {targetPath, err}),
              kLogError);
    return false;
  }
  if (!target.writeSequenceBytes(kSDOverviewInformation, kOverviewComponent, bytes, &err) ||
      !target.close(&err)) {
    log.print(
        substituteArgs("%1\nFailed to write overview diagram sequence\n%2\n", {targetPath, err}),
        kLogError);
    return false;
  }
  log.print(substituteArgs("Extracted overview diagram from %1 into file %2\n",
                           {sourcePath, targetPath}));
  return true;
}

}  // namespace krv
