/*
 * Exercises winc's kernel objects: manual- and auto-reset events, waits on one or many handles,
 * handle and argument checks, critical sections, and threads started by _beginthread,
 * _beginthreadex and CreateThread. Waits that must succeed use INFINITE, so a lost wake-up hangs
 * the test rather than making it flaky. The short brief timeout is used only to show that
 * something stayed blocked or unset. Every std::thread is joined before the event_handle objects
 * it uses go out of scope.
 */
#include "winc/errors.h"
#include "winc/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Short waits only ever show that something did NOT happen.
constexpr DWORD brief = 30;

// Owns one unnamed event, made with the given reset mode and initial state, and closes it on
// destruction. Copying is deleted so that two objects never close the same handle.
struct event_handle {
    HANDLE h;
    event_handle(bool manual, bool initial) : h(CreateEventW(nullptr, manual, initial, nullptr)) {}
    ~event_handle() { CloseHandle(h); }
    event_handle(const event_handle&) = delete;
    event_handle& operator=(const event_handle&) = delete;
};

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    event_handle ev(true, false);
    ASSERT_NE(ev.h, nullptr);
    // A zero timeout only polls. The brief wait then shows that the unset event stays unset over
    // time.
    EXPECT_EQ(WaitForSingleObject(ev.h, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(ev.h, brief), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(ev.h));
    EXPECT_EQ(WaitForSingleObject(ev.h, 0), WAIT_OBJECT_0);
    // A manual-reset event is not consumed by waits, so this second wait returns at once.
    EXPECT_EQ(WaitForSingleObject(ev.h, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(ev.h));
    EXPECT_EQ(WaitForSingleObject(ev.h, 0), WAIT_TIMEOUT);

    event_handle initially_set(true, true);
    EXPECT_EQ(WaitForSingleObject(initially_set.h, 0), WAIT_OBJECT_0);
}

TEST(Event, AutoResetIsTakenByExactlyOneWait)
{
    event_handle ev(false, true);
    // The auto-reset event starts set: the first poll takes the signal and the second finds it
    // clear.
    EXPECT_EQ(WaitForSingleObject(ev.h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev.h, 0), WAIT_TIMEOUT);

    // Two blocked waiters, one SetEvent: one wakes, the other stays blocked
    // until the event is set again.
    std::atomic<int> woken{0};
    // The waiters set this auto-reset event after they wake, so the main thread can wait for a
    // wake-up instead of sleeping.
    event_handle progress(false, false);
    auto waiter = [&] {
        EXPECT_EQ(WaitForSingleObject(ev.h, INFINITE), WAIT_OBJECT_0);
        ++woken;
        SetEvent(progress.h);
    };
    std::thread a(waiter), b(waiter);
    // The waiters may not be blocked yet. An auto-reset event stays set until some wait takes it,
    // so exactly one of them gets it either way.
    SetEvent(ev.h);
    ASSERT_EQ(WaitForSingleObject(progress.h, INFINITE), WAIT_OBJECT_0);
    // The brief wait shows that no second wake-up followed the single SetEvent.
    EXPECT_EQ(WaitForSingleObject(progress.h, brief), WAIT_TIMEOUT);
    EXPECT_EQ(woken.load(), 1);
    // The second set releases the remaining waiter, so both joins return.
    SetEvent(ev.h);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_EQ(WaitForSingleObject(ev.h, 0), WAIT_TIMEOUT);
}

TEST(Event, SetOnAnotherThreadWakesAnInfiniteWait)
{
    event_handle ev(true, false);
    // The setter may run before or after the wait starts; the manual-reset event keeps the signal,
    // so the wait returns in both orders.
    std::thread setter([&] { SetEvent(ev.h); });
    EXPECT_EQ(WaitForSingleObject(ev.h, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

// The hand-off between two threads that the call dispatcher relies on: a
// lost wake-up hangs the test.
TEST(Event, PingPongBetweenThreadsLosesNoWakeup)
{
    event_handle ping(false, false), pong(false, false);
    // Each side sets the other's auto-reset event and then waits on its own, so one missed wake-up
    // deadlocks both. Many rounds make such a race likely to show.
    constexpr int rounds = 20000;
    std::thread other([&] {
        for (int i = 0; i < rounds; ++i) {
            // On failure, ASSERT_EQ returns only from this lambda, which ends the other thread's
            // loop.
            ASSERT_EQ(WaitForSingleObject(ping.h, INFINITE), WAIT_OBJECT_0);
            SetEvent(pong.h);
        }
    });
    for (int i = 0; i < rounds; ++i) {
        SetEvent(ping.h);
        ASSERT_EQ(WaitForSingleObject(pong.h, INFINITE), WAIT_OBJECT_0);
    }
    other.join();
}

TEST(Event, NamedEventsAreRefused)
{
    // A name is refused with null and ERROR_INVALID_PARAMETER, even when the other arguments are
    // valid.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"shared"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Wait, MultipleObjectsReportsTheLowestSignalledIndex)
{
    event_handle e0(true, false), e1(true, false), e2(false, false);
    HANDLE all[3] = {e0.h, e1.h, e2.h};
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(e2.h);
    // Only the auto-reset e2 is set, so the wait reports index 2 and takes it.
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT) << "auto-reset e2 was taken";
    SetEvent(e1.h);
    SetEvent(e2.h);
    // e1 and e2 are both set: the lowest index, 1, is reported, and only that object is taken.
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);
    // e2 was not taken by a wait that returned for e1.
    EXPECT_EQ(WaitForSingleObject(e2.h, 0), WAIT_OBJECT_0);

    std::thread setter([&] { SetEvent(e0.h); });
    // e2 was consumed by the poll above, so both handles start unset. The setter sets e0, which is
    // index 1 in this array.
    HANDLE first_two[2] = {e2.h, e0.h};
    EXPECT_EQ(WaitForMultipleObjects(2, first_two, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
}

TEST(Wait, WaitAllTakesEveryObjectOrNone)
{
    event_handle manual(true, true), automatic(false, false);
    HANDLE both[2] = {manual.h, automatic.h};
    // manual was created set and is reset here, so the wait-all starts with only automatic set.
    ResetEvent(manual.h);
    SetEvent(automatic.h);
    // Wait-all needs every object at once; with manual unset it times out.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, brief), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(automatic.h, 0), WAIT_OBJECT_0) << "a failed wait-all must not take it";

    SetEvent(automatic.h);
    std::thread setter([&] { SetEvent(manual.h); });
    // Once manual is set, the wait-all returns WAIT_OBJECT_0. It takes the auto-reset object and
    // leaves the manual one set, as the next two checks show.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(automatic.h, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(manual.h, 0), WAIT_OBJECT_0);
}

TEST(Wait, BadArgumentsFailWithTheReason)
{
    event_handle ev(true, true);
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    // A made-up value that CreateEventW never returned; it must be refused like the other bad
    // handles.
    HANDLE invented = reinterpret_cast<HANDLE>(0x1234567);

    struct {
        HANDLE h;
    } bad_handles[] = {{nullptr}, {closed}, {invented}, {INVALID_HANDLE_VALUE}};
    for (auto& c : bad_handles) {
        // Clearing the error first shows that ERROR_INVALID_HANDLE comes from this wait.
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(c.h, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(SetEvent(c.h));
        EXPECT_FALSE(ResetEvent(c.h));
        EXPECT_FALSE(CloseHandle(c.h));
    }

    // MAXIMUM_WAIT_OBJECTS + 1 copies of one set manual-reset event, used to probe the count
    // limit.
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    for (HANDLE& h : many) h = ev.h;
    HANDLE twice[2] = {ev.h, ev.h};
    HANDLE mixed[2] = {ev.h, invented};
    // A count of zero, a count above MAXIMUM_WAIT_OBJECTS and a null array all fail.
    EXPECT_EQ(WaitForMultipleObjects(0, many, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
    // A handle repeated in the array is refused only for wait-all; wait-any accepts it and reports
    // index 0.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    // Index 0 is signalled, yet the invalid handle at index 1 still fails the call.
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED) << "every handle is checked";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Exactly MAXIMUM_WAIT_OBJECTS handles is within the limit.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_OBJECT_0);
}

TEST(Wait, ClosingAHandleWhileAnotherThreadWaitsOnItIsSafe)
{
    // The waiter keeps the object alive; if the close wins the race to the
    // wait, the wait fails cleanly instead.
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The waiter sets started just before its wait. The Sleep gives it time to block, though the
    // close may still come first.
    event_handle started(true, false);
    DWORD result = 0;
    std::thread waiter([&] {
        SetEvent(started.h);
        result = WaitForSingleObject(ev, 200);
    });
    WaitForSingleObject(started.h, INFINITE);
    Sleep(brief);
    EXPECT_TRUE(CloseHandle(ev));
    waiter.join();
    // Either the 200 ms wait ran out on the object that is still alive, or the close came first
    // and the wait saw an invalid handle.
    EXPECT_TRUE(result == WAIT_TIMEOUT || result == WAIT_FAILED) << result;
}

TEST(CriticalSection, OwnerReentersAndOthersWaitUntilTheLastLeave)
{
    CRITICAL_SECTION cs;
    // The spin-count argument is only passed through; the test checks that initialization
    // succeeds.
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 0x80000400));
    // Tries the section from a fresh thread and leaves at once if that thread got in. The join
    // comes before got is read.
    auto try_elsewhere = [&] {
        BOOL got = FALSE;
        std::thread([&] {
            got = TryEnterCriticalSection(&cs);
            if (got) LeaveCriticalSection(&cs);
        }).join();
        return got;
    };

    EnterCriticalSection(&cs);
    // The owner re-enters through both TryEnter and Enter, which makes three entries in all.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    EnterCriticalSection(&cs);
    EXPECT_FALSE(try_elsewhere());
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    // Three entries and two leaves leave one entry held, so another thread still fails.
    EXPECT_FALSE(try_elsewhere()) << "still entered once";

    // A blocked Enter on another thread gets in only after the last leave.
    std::atomic<bool> inside{false};
    event_handle trying(true, false);
    std::thread other([&] {
        SetEvent(trying.h);
        EnterCriticalSection(&cs);
        inside = true;
        LeaveCriticalSection(&cs);
    });
    WaitForSingleObject(trying.h, INFINITE);
    Sleep(brief);
    // The other thread announced itself just before Enter, so it should now be blocked there.
    EXPECT_FALSE(inside.load());
    // This is the third and last leave, which lets the blocked Enter through.
    LeaveCriticalSection(&cs);
    other.join();
    EXPECT_TRUE(inside.load());
    EXPECT_TRUE(try_elsewhere());
    DeleteCriticalSection(&cs);

    CRITICAL_SECTION plain;
    // Without a spin count, re-entry works the same way.
    InitializeCriticalSection(&plain);
    EnterCriticalSection(&plain);
    EnterCriticalSection(&plain);
    LeaveCriticalSection(&plain);
    LeaveCriticalSection(&plain);
    DeleteCriticalSection(&plain);
}

// Filled in by report_thread on the new thread. done is set last, so the fields are complete once
// a wait on it returns.
struct thread_report {
    DWORD id = 0;
    size_t stack_size = 0;
    void* arg = nullptr;
    HANDLE done = nullptr;
};

void report_thread(void* p)
{
    auto* r = static_cast<thread_report*>(p);
    r->id = GetCurrentThreadId();
    r->arg = p;
    pthread_attr_t attr;
    // Reads the running thread's real stack size. If the query fails, stack_size stays 0 and the
    // size check fails.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &r->stack_size);
        pthread_attr_destroy(&attr);
    }
    SetEvent(r->done);
}

TEST(Thread, BeginthreadRunsOnALargeStackWithItsOwnId)
{
    event_handle done(true, false);
    thread_report r;
    r.done = done.h;
    // A stack size of 0 is requested, yet the check below expects at least 64 MiB (64 << 20).
    // _beginthread returns -1 on failure.
    ASSERT_NE(_beginthread(report_thread, 0, &r), uintptr_t(-1));
    ASSERT_EQ(WaitForSingleObject(done.h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(r.arg, &r);
    EXPECT_NE(r.id, 0u);
    EXPECT_NE(r.id, GetCurrentThreadId());
    EXPECT_NE(GetCurrentThreadId(), 0u);
    EXPECT_GE(r.stack_size, size_t(64) << 20);

    // A null start routine fails with -1.
    EXPECT_EQ(_beginthread(nullptr, 0, nullptr), uintptr_t(-1));
}

DWORD CALLBACK blocked_until_set(LPVOID p)
{
    WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
    // Thread ids are nonzero, so the exit code seen by the test is 42.
    return GetCurrentThreadId() == 0 ? 1 : 42;
}

TEST(Thread, CreateThreadHandleIsSignalledWithTheExitCode)
{
    event_handle go(true, false);
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, blocked_until_set, go.h, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    // A thread that is still running reports STILL_ACTIVE.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, brief), WAIT_TIMEOUT);
    SetEvent(go.h);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(t));

    // Creation with flag 0x4 (suspended) is refused, as is a null start routine.
    EXPECT_EQ(CreateThread(nullptr, 0, blocked_until_set, go.h, 0x4 /* suspended */, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Thread, BeginthreadexReportsTheThreadId)
{
    // Static so that the captureless lambda, which must convert to a function pointer, can write
    // it.
    static DWORD seen = 0;
    unsigned id = 0;
    uintptr_t t = _beginthreadex(
        nullptr, 256 * 1024, [](void*) -> unsigned { seen = GetCurrentThreadId(); return 7; }, nullptr, 0, &id);
    // _beginthreadex reports failure as 0, not -1. On success the value is a thread HANDLE that is
    // waited on and closed.
    ASSERT_NE(t, 0u);
    HANDLE h = reinterpret_cast<HANDLE>(t);
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    // The id returned through the out-parameter equals the one the thread sees for itself.
    EXPECT_EQ(seen, id);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(h);
}

} // namespace
