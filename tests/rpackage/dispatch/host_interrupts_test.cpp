// The host's cancel check answers R's pending interrupt, as R's signal
// handler leaves it, and nothing else.
#include "dispatch/host_interrupts.h"
#include "embedded_r.h"

#include <R_ext/GraphicsEngine.h>

#include <thread>

namespace tess::r {
namespace {

using host_interrupts = testing::embedded_r_test;

TEST_F(host_interrupts, the_check_answers_r_pending_interrupt_on_any_thread)
{
    const int before = R_interrupts_pending;
    R_interrupts_pending = 0;
    EXPECT_EQ(r_interrupt_pending(), 0);
    R_interrupts_pending = 1; // as R's handler of SIGINT leaves it
    EXPECT_EQ(r_interrupt_pending(), 1);
    int seen_elsewhere = -1;
    std::thread([&] { seen_elsewhere = r_interrupt_pending(); }).join();
    EXPECT_EQ(seen_elsewhere, 1);
    R_interrupts_pending = 0;
    EXPECT_EQ(r_interrupt_pending(), 0);
    R_interrupts_pending = before;
}

} // namespace
} // namespace tess::r
