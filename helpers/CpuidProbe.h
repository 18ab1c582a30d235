// CPUID behind a fault guard: a processor without the instruction gives false instead of a crash.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Runs CPUID for the leaf; regs receives EAX, EBX, ECX, EDX. False when the instruction faulted.
bool GuardedCpuid(unsigned leaf, unsigned regs[4]);
// The vectored handler behind the guard: resumes a fault at the guarded instruction as a failure.
LONG CALLBACK CpuidFaultHandler(EXCEPTION_POINTERS* info);
// Address of the guarded CPUID instruction (for the handler and its tests).
const void* CpuidInstructionAddress();
