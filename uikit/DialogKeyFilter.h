// The key filter of the skinned dialogs: Enter and Escape never press or cancel anything.
#pragma once
#include <winsock2.h>
#include <windows.h>

// True for the messages a skinned dialog's PreTranslateMessage swallows (returns TRUE for).
inline bool IsSwallowedDialogKey(const MSG* msg) {
  return msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
}
