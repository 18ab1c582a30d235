/* Answers whether this x86_64 Linux machine runs 32-bit x86 code natively: exit status 0 when it
   does, 1 when it does not. Built and run by scripts/target with the host's C compiler.

   It asks the processor and the kernel themselves, never whether a 32-bit program starts: a
   binfmt handler (qemu-user for i386) makes 32-bit programs start under emulation on a kernel
   without 32-bit support, but this probe is a native x86_64 program and no handler is involved.
   Two questions, each in a child process so that a fault only means "no":
   - the kernel's 32-bit system call gate: `int $0x80` getpid must answer the process id (it
     faults or fails where the kernel's ia32 emulation is off or compiled out);
   - the 32-bit user code segment (selector 0x23): a far return into it must run a few
     instructions in 32-bit mode and come back (the kernel marks the segment not present where
     32-bit programs are refused). The code tells the modes apart: the byte 0x40 is `inc %eax` in
     32-bit mode and only a prefix in 64-bit mode. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if !defined(__x86_64__)
#error "the probe is for x86_64 machines"
#endif

static int syscall_gate_works(void) {
  long result = 20; /* getpid in the 32-bit system call table */
  __asm__ volatile("int $0x80" : "+a"(result) : : "memory", "r8", "r9", "r10", "r11");
  return result == (long)getpid();
}

/* Machine code placed in the low 2 GB (32-bit code can address nothing above 4 GB). */
static int code_segment_works(void) {
  uint8_t* low = mmap(NULL, 8192, PROT_READ | PROT_WRITE | PROT_EXEC,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (low == MAP_FAILED) return 0;
  uint32_t base = (uint32_t)(uintptr_t)low;
  uint32_t saved = base + 0x100;  /* the caller's stack pointer while away */
  uint32_t stack = base + 0x2000; /* top of the low page used as the 32-bit stack */
  uint32_t code32 = base + 0x40, back64 = base + 0x60;
  uint8_t* p = low;
#define EMIT(...) do { const uint8_t b[] = {__VA_ARGS__}; memcpy(p, b, sizeof b); p += sizeof b; } while (0)
#define EMIT32(v) do { uint32_t x = (v); memcpy(p, &x, 4); p += 4; } while (0)
  /* 64-bit entry: save rsp, switch to the low stack, far return to 0x23:code32. */
  EMIT(0x53);                                /* push %rbx */
  EMIT(0x55);                                /* push %rbp */
  EMIT(0x48, 0x89, 0x24, 0x25); EMIT32(saved); /* mov %rsp, saved */
  EMIT(0xBC); EMIT32(stack);                 /* mov $stack, %esp */
  EMIT(0x6A, 0x23);                          /* push $0x23 */
  EMIT(0x68); EMIT32(code32);                /* push $code32 */
  EMIT(0x48, 0xCB);                          /* lretq */
  p = low + 0x40;
  /* 32-bit code: eax = 1 only in 32-bit mode, then far return to 0x33:back64. */
  EMIT(0x31, 0xC0);                          /* xor %eax, %eax */
  EMIT(0x40);                                /* inc %eax (a REX prefix in 64-bit mode) */
  EMIT(0x90);                                /* nop */
  EMIT(0x6A, 0x33);                          /* push $0x33 */
  EMIT(0x68); EMIT32(back64);                /* push $back64 */
  EMIT(0xCB);                                /* lret */
  p = low + 0x60;
  /* 64-bit again: restore rsp and return eax to the caller. */
  EMIT(0x48, 0x8B, 0x24, 0x25); EMIT32(saved); /* mov saved, %rsp */
  EMIT(0x5D);                                /* pop %rbp */
  EMIT(0x5B);                                /* pop %rbx */
  EMIT(0xC3);                                /* ret */
#undef EMIT
#undef EMIT32
  int (*enter)(void) = (int (*)(void))(void*)low;
  return enter() == 1;
}

/* Runs one question in a child: a signal or any other answer than "works" is a no. */
static int ask(int (*question)(void)) {
  fflush(NULL);
  pid_t child = fork();
  if (child < 0) return 0;
  if (child == 0) {
    /* An expected fault leaves no core file behind. */
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0);
    _exit(question() ? 0 : 1);
  }
  int status;
  if (waitpid(child, &status, 0) != child) return 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char** argv) {
  int gate = ask(syscall_gate_works);
  int segment = ask(code_segment_works);
  if (argc > 1 && strcmp(argv[1], "-v") == 0)
    printf("32-bit system calls: %s; 32-bit code segment: %s\n", gate ? "yes" : "no",
           segment ? "yes" : "no");
  return gate && segment ? 0 : 1;
}
