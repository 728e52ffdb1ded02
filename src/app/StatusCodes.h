// One table of fixed texts for the 16-bit status codes: the broker client's (1001-1107) and the
// storage layer's (2001-2204, 3001-3115). Each family keeps its rows in its own file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace krv {

using StatusCode = std::uint16_t;
constexpr StatusCode kStatusOk = 0;

struct StatusText {
  StatusCode code;
  std::string_view text;
};

std::span<const StatusText> brokerStatusTexts();   // StatusTextsBroker.cpp
std::span<const StatusText> storageStatusTexts();  // StatusTextsStorage.cpp

// The fixed text of code, or nothing when no family has it.
std::optional<std::string_view> findStatusText(StatusCode code);

// The text of code; "No explanation available for error code <code>" when no family has it.
std::string statusText(StatusCode code);

}  // namespace krv
