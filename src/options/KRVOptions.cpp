/*
 * Writes the shared unknown-option warning: message 2563 with the key in place of %1.
 */
#include "options/KRVOptions.h"

#include "app/StringCatalog.h"

namespace krv {

void reportUnknownOption(KWOutputStream* warnings, std::string_view key) {
  // No stream, no report.
  if (!warnings) return;
  warnings->print(formatMessage(2563, "Warning: Unknown option %1 ignored", {key}), kLogWarning);
  warnings->endLine(kLogWarning);
}

}  // namespace krv
