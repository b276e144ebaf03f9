// Thread message queues, waits that watch them, and message boxes.
#pragma once

#include "winc/unknown.h"
#include "winc/kernel.h"

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#endif

#define WM_NULL 0x0000u
#define WM_QUIT 0x0012u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_RAWINPUT 0x0400u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

#define MB_OK 0x0000u
#define MB_OKCANCEL 0x0001u
#define MB_ABORTRETRYIGNORE 0x0002u
#define MB_YESNOCANCEL 0x0003u
#define MB_YESNO 0x0004u
#define MB_RETRYCANCEL 0x0005u
#define MB_CANCELTRYCONTINUE 0x0006u
#define MB_TYPEMASK 0x000Fu
#define MB_ICONERROR 0x0010u
#define MB_ICONQUESTION 0x0020u
#define MB_ICONWARNING 0x0030u
#define MB_ICONINFORMATION 0x0040u
#define MB_ICONMASK 0x00F0u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

extern "C" {

// Every thread gets its queue on first use: PeekMessageW, MsgWaitForMultipleObjects,
// GetQueueStatus, PostQuitMessage and creating a window create it. Another
// thread can post to a queue only once it exists.
//
// The window filter: NULL takes every message of the thread, (HWND)-1 only
// thread messages (hwnd NULL), anything else only that window's. min and max
// both 0 take every message number. Messages come first in, first out;
// WM_QUIT of PostQuitMessage comes once no other message passes the filter.
WINC_API BOOL PeekMessageW(LPMSG msg, HWND window, UINT min_message, UINT max_message, UINT remove);
// ERROR_INVALID_THREAD_ID when the thread has no queue.
WINC_API BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
// NULL posts a thread message to the calling thread.
WINC_API BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
WINC_API void PostQuitMessage(int exit_code);
// Calls the window procedure of a message window of the calling thread and
// returns its result; a thread message does nothing and returns 0.
WINC_API LRESULT DispatchMessageW(const MSG* msg);

// WAIT_OBJECT_0 + count for input. It wakes only for input that arrived since
// the queue was last looked at (a PeekMessageW, GetQueueStatus, or a message
// wait that returned for input): unread input that was already there does not
// count. Posted messages (QS_POSTMESSAGE) are the only input there is.
WINC_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD milliseconds,
                                         DWORD wake_mask);
// High word: kinds of input in the queue; low word: kinds new since the last look.
WINC_API DWORD GetQueueStatus(UINT flags);

// No GUI here: the answer comes from the handler of winc/testing.h; without
// one the text goes to the debug output and stderr as "caption: text" and
// the answer is the cautious one (IDOK for MB_OK, IDCANCEL where offered).
WINC_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Extension: a window that only receives messages, owned by the calling
// thread, whose procedure DispatchMessageW calls. Its posted messages go to
// the owner's queue; destroying it (only its owner can) drops them.
WINC_API HWND winc_create_message_window(WNDPROC procedure);
WINC_API BOOL winc_destroy_message_window(HWND window);

} // extern "C"
