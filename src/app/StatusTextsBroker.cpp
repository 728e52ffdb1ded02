#include "app/StatusCodes.h"

namespace krv {
namespace {
constexpr StatusText kTexts[] = {
    {0, "OK"},
};
}  // namespace

std::span<const StatusText> brokerStatusTexts() { return kTexts; }

}  // namespace krv
