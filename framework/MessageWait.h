// AfxWaitWithMessages: a wait on the UI thread that keeps its windows painting and answering.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Waits without a time limit until handle is signalled, pumping this thread's messages
// meanwhile (sent ones, and posted ones through the pre-translate walk), so that the thread's
// windows paint and answer. The caller keeps its windows' commands from re-entering what waits.
// A WM_QUIT seen meanwhile ends the pumping (the rest of the wait is a plain one) and is posted
// again for the outer loops. TRUE when the handle was signalled, FALSE when the wait failed.
BOOL AfxWaitWithMessages(HANDLE handle);
