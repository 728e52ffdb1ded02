/*
 * Holds the broker family's code and text rows as a constant array, which brokerStatusTexts hands
 * out as a span for findStatusText to scan. The array also has code 0, so a lookup of kStatusOk
 * finds "OK" here before the storage rows are searched.
 */
#include "app/StatusCodes.h"

namespace krv {
namespace {
// The broker client's codes; the broker's own refusals use the same numbers.
constexpr StatusText kTexts[] = {
    {0, "OK"},
    {1001, "Not connected to virodezadu"},
    {1002, "Already connected to virodezadu"},
    {1003, "No channel to virodezadu"},
    {1004, "No virodezadu"},
    {1005, "No virodezadu message"},
    {1006, "Wait for virodezadu message timed out"},
    {1007, "Cannot find a temporary directory"},
    {1008, "No access to virodezadu file"},
    {1009, "Virodezadu has no such client pid"},
    {1010, "Tool is in unconnected mode in virodezadu"},
    {1011, "Max instances of tool according to virodezadu configuration"},
    {1012, "Tool is in starting mode in virodezadu"},
    {1013, "No more internal memory in virodezadu"},
    {1014, "Virodezadu buffert full"},
    {1015, "Virodezadu file not found"},
    {1016, "System quota exceeded in virodezadu"},
    {1017, "Too large virodezadu message"},
    {1068, "RPC Server does not exist"},
    {1100, "Invalid virodezadu message"},
    {1101, "Cannot use asyncronouos virodezadu function"},
    {1102, "No such message in virodezadu configuration"},
    {1103, "No such tool in virodezadu configuration"},
    {1104, "Internal virodezadu error start"},
    {1105, "Internal virodezadu error send"},
    {1106, "Virodezadu fork failed"},
    {1107, "Invalid parameter in SYNCREPLY"},
};
}  // namespace

// The span views a static array, so it stays valid for the whole run; because lookups scan from
// the start and stop at the first match, rows need no particular order.
std::span<const StatusText> brokerStatusTexts() { return kTexts; }

}  // namespace krv
