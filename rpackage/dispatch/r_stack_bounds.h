// R's C-stack check follows the baton. R checks its stack depth against
// R_CStackStart and R_CStackLimit, which describe one thread's stack; in
// process R runs on two threads in turn, so whichever thread resumes R work
// first gives R its own bounds. Until the in-process start turns this on,
// adopting changes nothing (standalone R keeps the bounds R set itself).
#pragma once

namespace tess::r {

// From now on adopt_r_stack_bounds sets R's bounds.
void let_r_stack_bounds_follow_the_baton() noexcept;

// Gives R the calling thread's stack bounds: read once per thread and kept;
// a stack without limit turns the check off, as R does.
void adopt_r_stack_bounds() noexcept;

} // namespace tess::r
