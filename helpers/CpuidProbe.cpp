// CPUID behind a vectored-exception guard (mingw has no __try): a fault at the one guarded
// instruction resumes at the probe's exit with a failure result.
#include "helpers/CpuidProbe.h"

extern "C" {
int rv_cpuid_probe(unsigned leaf, unsigned* regs);  // 1: regs filled; 0: CPUID faulted
extern const char rv_cpuid_insn[];    // the CPUID instruction inside the probe
extern const char rv_cpuid_resume[];  // the probe's exit, with EAX as its result
}

#if defined(__x86_64__)
// Microsoft x64: leaf in ECX, regs in RDX; RBX (which CPUID overwrites) is the only register saved.
asm(".text\n"
    ".globl rv_cpuid_probe\n"
    "rv_cpuid_probe:\n"
    "  pushq %rbx\n"
    "  movq %rdx, %r8\n"
    "  movl %ecx, %eax\n"
    "  xorl %ecx, %ecx\n"
    ".globl rv_cpuid_insn\n"
    "rv_cpuid_insn:\n"
    "  cpuid\n"
    "  movl %eax, 0(%r8)\n"
    "  movl %ebx, 4(%r8)\n"
    "  movl %ecx, 8(%r8)\n"
    "  movl %edx, 12(%r8)\n"
    "  movl $1, %eax\n"
    ".globl rv_cpuid_resume\n"
    "rv_cpuid_resume:\n"
    "  popq %rbx\n"
    "  ret\n");
#else
// cdecl: leaf at 12(%esp) and regs at 16(%esp) once EBX and EDI are saved.
asm(".text\n"
    ".globl _rv_cpuid_probe\n"
    "_rv_cpuid_probe:\n"
    "  pushl %ebx\n"
    "  pushl %edi\n"
    "  movl 12(%esp), %eax\n"
    "  movl 16(%esp), %edi\n"
    "  xorl %ecx, %ecx\n"
    ".globl _rv_cpuid_insn\n"
    "_rv_cpuid_insn:\n"
    "  cpuid\n"
    "  movl %eax, 0(%edi)\n"
    "  movl %ebx, 4(%edi)\n"
    "  movl %ecx, 8(%edi)\n"
    "  movl %edx, 12(%edi)\n"
    "  movl $1, %eax\n"
    ".globl _rv_cpuid_resume\n"
    "_rv_cpuid_resume:\n"
    "  popl %edi\n"
    "  popl %ebx\n"
    "  ret\n");
#endif

const void* CpuidInstructionAddress() { return rv_cpuid_insn; }

LONG CALLBACK CpuidFaultHandler(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionAddress != rv_cpuid_insn) return EXCEPTION_CONTINUE_SEARCH;
  // The stack is exactly as the probe's exit expects it: only the saved registers are pushed.
#if defined(__x86_64__)
  info->ContextRecord->Rax = 0;
  info->ContextRecord->Rip = reinterpret_cast<DWORD64>(rv_cpuid_resume);
#else
  info->ContextRecord->Eax = 0;
  info->ContextRecord->Eip = reinterpret_cast<DWORD>(rv_cpuid_resume);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

bool GuardedCpuid(unsigned leaf, unsigned regs[4]) {
  PVOID guard = AddVectoredExceptionHandler(1, CpuidFaultHandler);
  int ok = rv_cpuid_probe(leaf, regs);
  if (guard) RemoveVectoredExceptionHandler(guard);
  return ok != 0;
}
