// Message pumping for GUI tests: this thread's messages, with the framework's pre-translate walk.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>

// Pumps until done() holds or timeoutMs passes; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// Pumps for ms milliseconds.
void PumpFor(DWORD ms);
