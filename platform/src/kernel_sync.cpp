/*
 * Implements critical sections directly on recursive pthread mutexes, and events as kernel_object
 * handles registered with the wait engine. Event changes take engine_mutex, look the handle up as
 * an event_object and change its flag; only set wakes waiters. acquired clears the flag of an
 * auto-reset event, while a manual-reset event stays set until ResetEvent. The wait functions hand
 * their handles to wait_for.
 */
#include "winc/kernel.h"

#include "wait_engine.h"
#include "winc/errors.h"

#include <new>

namespace {

using namespace winc::detail;

class event_object final : public kernel_object {
public:
    event_object(bool manual_reset, bool initial_state) : manual_(manual_reset), set_(initial_state) {}

    bool signalled() const override { return set_; }
    void acquired() override
    {
        if (!manual_) set_ = false;
    }
    void set()
    {
        set_ = true;
        wake_waiters();
    }
    void reset() { set_ = false; }

private:
    bool manual_;
    bool set_;
};

template <class Change> BOOL change_event(HANDLE handle, Change change)
{
    // engine_mutex is held across the look-up and the change, so the event cannot be closed
    // between them.
    std::lock_guard lock(engine_mutex());
    auto event = find_handle_as<event_object>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    change(*event);
    return TRUE;
}

} // namespace

extern "C" {

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    InitializeCriticalSectionAndSpinCount(cs, 0);
}

// The spin count is ignored; the mutex is recursive, so one thread may enter the same section
// repeatedly and must leave once per entry.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD)
{
    if (!cs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&cs->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    // A null section is ignored.
    if (cs) pthread_mutex_lock(&cs->mutex);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    // FALSE covers both a null section and one held by another thread.
    return cs && pthread_mutex_trylock(&cs->mutex) == 0;
}

// A leave by a thread that does not own the section is refused by the
// recursive mutex (EPERM) instead of corrupting it.
void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    if (cs) pthread_mutex_unlock(&cs->mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    if (cs) pthread_mutex_destroy(&cs->mutex);
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCWSTR name)
{
    // Named events are not supported: any name fails.
    if (name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        return insert_handle(std::make_shared<event_object>(manual_reset != FALSE, initial_state != FALSE));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

BOOL SetEvent(HANDLE event)
{
    return change_event(event, [](event_object& e) { e.set(); });
}

BOOL ResetEvent(HANDLE event)
{
    // Clearing the flag wakes nobody.
    return change_event(event, [](event_object& e) { e.reset(); });
}

BOOL CloseHandle(HANDLE object)
{
    if (close_handle(object)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    return wait_for(1, &object, false, milliseconds, nullptr, 0);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD milliseconds)
{
    return wait_for(count, objects, wait_all != FALSE, milliseconds, nullptr, 0);
}

} // extern "C"
