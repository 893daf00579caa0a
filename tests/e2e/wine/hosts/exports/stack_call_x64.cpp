// CallRecordingStack in x64 assembly (the Windows x64 convention: RCX, RDX, R8, R9, a 32-byte
// home area, the stack 16-byte aligned at the call). Every callee-saved register the
// convention names (RBX, RBP, RSI, RDI, R12-R15, XMM6-XMM15) is loaded with a sentinel before
// the call and recorded after it; RBP is one of them, so the thunk keeps its frame in RSP,
// which an x64 callee returns unchanged.
#include "stack_call.h"

const int kSavedRegisterCount = 18;
const char* const kSavedRegisterNames[] = {"RBX",  "RBP",  "RSI",  "RDI",   "R12",   "R13",
                                           "R14",  "R15",  "XMM6", "XMM7",  "XMM8",  "XMM9",
                                           "XMM10", "XMM11", "XMM12", "XMM13", "XMM14", "XMM15"};
const bool kCalleeRemovesArguments = false;
const std::uint32_t kRegisterArguments = 4;
const std::uintptr_t kNarrowArgumentFill = 0xA5A5A5A500000000ull;

// Frame, from RSP after the prologue: [0, 32) the callee's home area, [32] the record pointer,
// [48, 208) the caller's XMM6-XMM15.
asm(R"(
    .text
    .globl CallRecordingStack
    .def CallRecordingStack; .scl 2; .type 32; .endef
CallRecordingStack:
    pushq %rbp
    pushq %rbx
    pushq %rsi
    pushq %rdi
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $232, %rsp
    movdqu %xmm6, 48(%rsp)
    movdqu %xmm7, 64(%rsp)
    movdqu %xmm8, 80(%rsp)
    movdqu %xmm9, 96(%rsp)
    movdqu %xmm10, 112(%rsp)
    movdqu %xmm11, 128(%rsp)
    movdqu %xmm12, 144(%rsp)
    movdqu %xmm13, 160(%rsp)
    movdqu %xmm14, 176(%rsp)
    movdqu %xmm15, 192(%rsp)
    movq %r9, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %r10
    movq %rsp, 8(%r9)
    movq 24(%r9), %rbx
    movq 32(%r9), %rbp
    movq 40(%r9), %rsi
    movq 48(%r9), %rdi
    movq 56(%r9), %r12
    movq 64(%r9), %r13
    movq 72(%r9), %r14
    movq 80(%r9), %r15
    movq 88(%r9), %xmm6
    movq 96(%r9), %xmm7
    movq 104(%r9), %xmm8
    movq 112(%r9), %xmm9
    movq 120(%r9), %xmm10
    movq 128(%r9), %xmm11
    movq 136(%r9), %xmm12
    movq 144(%r9), %xmm13
    movq 152(%r9), %xmm14
    movq 160(%r9), %xmm15
    movq 0(%r10), %rcx
    movq 8(%r10), %rdx
    movq 16(%r10), %r8
    movq 24(%r10), %r9
    callq *%rax
    movq 32(%rsp), %r10
    movq %rax, 0(%r10)
    movq %rsp, 16(%r10)
    movq %rbx, 24(%r10)
    movq %rbp, 32(%r10)
    movq %rsi, 40(%r10)
    movq %rdi, 48(%r10)
    movq %r12, 56(%r10)
    movq %r13, 64(%r10)
    movq %r14, 72(%r10)
    movq %r15, 80(%r10)
    movq %xmm6, 88(%r10)
    movq %xmm7, 96(%r10)
    movq %xmm8, 104(%r10)
    movq %xmm9, 112(%r10)
    movq %xmm10, 120(%r10)
    movq %xmm11, 128(%r10)
    movq %xmm12, 136(%r10)
    movq %xmm13, 144(%r10)
    movq %xmm14, 152(%r10)
    movq %xmm15, 160(%r10)
    movdqu 48(%rsp), %xmm6
    movdqu 64(%rsp), %xmm7
    movdqu 80(%rsp), %xmm8
    movdqu 96(%rsp), %xmm9
    movdqu 112(%rsp), %xmm10
    movdqu 128(%rsp), %xmm11
    movdqu 144(%rsp), %xmm12
    movdqu 160(%rsp), %xmm13
    movdqu 176(%rsp), %xmm14
    movdqu 192(%rsp), %xmm15
    addq $232, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbx
    popq %rbp
    ret
)");
