// Change bars in a diagram file. A symbol that changed since the diagram's change bars were last
// reset carries the change mark: attribute 95 of the symbol's node in its page component, a
// 32-bit integer, nonzero when the bar is shown. The editor sets the mark as it changes a symbol
// (while change bars are switched on); Trellisor lists the marks and resets them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagram/DiagramParts.h"

namespace krv {

class SDLObject;

inline constexpr int kChangeMarkTag = 95;

struct ChangeBar {
  std::string page;
  std::int32_t symbol = 0;  // the identifier of the symbol's node
};

// The symbols of an open diagram file that carry a change bar, page by page in page order.
[[nodiscard]] bool readChangeBars(SDLObject& object, std::vector<ChangeBar>* bars,
                                  std::string* err);

// Takes every change mark out of the diagram file held in *file; *cleared counts the symbols
// that carried one. Only pages that held a mark are written again.
[[nodiscard]] bool resetChangeBars(FileBytes* file, const std::string& path, int* cleared,
                                   std::string* err);

}  // namespace krv
