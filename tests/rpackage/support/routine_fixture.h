// The routines as R reaches them: through their thunks, on a bound host
// thread, with a recording host behind `host`.
#pragma once

#include "handle_fixture.h"
#include "dispatch/host_thread.h"
#include "entry/library_state.h"
#include "r_expect.h"
#include "routine_doubles.h"
#include "handles/routine_thunk.h"

namespace tess::r::testing {

class dataset_routines : public handles {
protected:
    void SetUp() override
    {
        handles::SetUp();
        ASSERT_TRUE(bind_host_thread(GetCurrentThreadId()) || host_thread() == GetCurrentThreadId());
        host = &host_;
    }
    void TearDown() override
    {
        host = nullptr;
        if (host_.to_open) host_.to_open->destroy(1);
    }

    // An R object whose wrapper holds a new recording dataset, which the
    // wrapper owns.
    recording_dataset& opened_recording(const std::string& name)
    {
        SEXP object = make(name);
        routines::dataset_create(object);
        auto* dataset = new recording_dataset(name);
        dataset_wrapper_of(object)->dataset = share_dataset(dataset);
        return *dataset;
    }

    recording_host_api host_;
};

template <auto Routine, class... Args>
SEXP call(Args... args)
{
    return routine_thunk<Routine>::entry(args...);
}

} // namespace tess::r::testing
