// The text of the text nodes (type 56) of a header or unit text component: attribute 12 is the
// text (the last one wins), attributes 70, 77 and 52 are values the caller may ask for.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "diagram/SDDataSequence.h"

namespace krv {

struct ExtendedHeading {
  std::string text;
  std::optional<std::int32_t> value70, value77, value52;
};

class ExtendedHeadingReader final : public SDInputDataSequence {
 public:
  ExtendedHeadingReader(SDLObject& object, ExtendedHeading* out)
      : SDInputDataSequence(object), out_(out) {}

  // "!%()HeaderText", else "HeaderText".
  [[nodiscard]] bool readHeaderText(std::string* err);
  // "!%&()UnitText", else "!%()UnitText", else "UnitText".
  [[nodiscard]] bool readUnitText(std::string* err);

 protected:
  bool attribute(int, std::span<const std::uint8_t>) override { return true; }
  bool node(int type, std::int32_t id, int extra1, int extra2, int depth, void* parent) override;

 private:
  ExtendedHeading* out_;
};

}  // namespace krv
