#include "app/StatusCodes.h"

#include <string>

namespace krv {

std::string statusText(StatusCode code) {
  for (auto table : {brokerStatusTexts(), storageStatusTexts()}) {
    for (const StatusText& row : table)
      if (row.code == code) return std::string(row.text);
  }
  return "No explanation available for error code " + std::to_string(code);
}

}  // namespace krv
