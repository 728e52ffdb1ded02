/*
 * Searches the broker rows, then the storage rows, for a status code's fixed text; statusText
 * turns a miss into a sentence naming the number.
 */
#include "app/StatusCodes.h"

#include <string>

namespace krv {

std::optional<std::string_view> findStatusText(StatusCode code) {
  for (auto table : {brokerStatusTexts(), storageStatusTexts()}) {
    for (const StatusText& row : table)
      if (row.code == code) return row.text;
  }
  return std::nullopt;
}

std::string statusText(StatusCode code) {
  if (auto text = findStatusText(code)) return std::string(*text);
  return "No explanation available for error code " + std::to_string(code);
}

}  // namespace krv
