// A module other than the test program that calls a replaced routine from its own code, and (x64)
// a routine with a known entry for threads caught inside it.
#include <windows.h>

extern "C" __declspec(dllexport) SHORT HookingTestCallGetKeyState(int key) {
  volatile SHORT state = GetKeyState(key);  // volatile: a real call from here, not a tail jump
  return state;
}

#if defined(__x86_64__)
extern "C" {
long long g_hookingTestSum = 0;
}
// HookingTestSum(a, b) stores a + b. Its entry: push rbx; push rsi; mov rax,rcx; add rax,rdx: three
// instructions start inside the five bytes a patch overwrites.
asm(".section .drectve\n"
    ".ascii \" -export:HookingTestSum\"\n"
    ".text\n"
    ".globl HookingTestSum\n"
    "HookingTestSum:\n"
    "  push %rbx\n"
    "  push %rsi\n"
    "  mov %rcx, %rax\n"
    "  add %rdx, %rax\n"
    "  mov %rax, g_hookingTestSum(%rip)\n"
    "  pop %rsi\n"
    "  pop %rbx\n"
    "  ret\n");

extern "C" __declspec(dllexport) long long HookingTestLastSum() { return g_hookingTestSum; }
#endif
