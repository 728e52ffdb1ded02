// The event-loop contract, run against the poll loop of batch mode and the console tools.
#include "app/PollLoop.h"
#include "support/EventLoopContract.h"

namespace krv::test {
namespace {

std::unique_ptr<EventLoop> makePollLoop() { return std::make_unique<PollLoop>(); }

INSTANTIATE_TEST_SUITE_P(Poll, EventLoopContract, ::testing::Values(&makePollLoop),
                         [](const auto&) { return std::string("PollLoop"); });

}  // namespace
}  // namespace krv::test
