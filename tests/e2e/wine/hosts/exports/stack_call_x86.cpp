// CallRecordingStack in 32-bit x86 assembly (cdecl, MinGW's leading underscore). EBP holds the
// frame across the call, as every convention keeps it, so the record pointer and the saved
// registers are found again even when the callee removed the wrong number of bytes.
#include "stack_call.h"

const int kSavedRegisterCount = 3;
const char* const kSavedRegisterNames[] = {"EBX", "ESI", "EDI"};
const bool kCalleeRemovesArguments = true;
const std::uint32_t kRegisterArguments = 0;
const std::uintptr_t kNarrowArgumentFill = 0;

asm(R"(
    .text
    .globl _CallRecordingStack
    .def _CallRecordingStack; .scl 2; .type 32; .endef
_CallRecordingStack:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:
    testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:
    movl 20(%ebp), %edx
    movl %esp, 4(%edx)
    movl 8(%ebp), %eax
    movl 12(%edx), %ebx
    movl 16(%edx), %esi
    movl 20(%edx), %edi
    call *%eax
    movl 20(%ebp), %edx
    movl %eax, 0(%edx)
    movl %esp, 8(%edx)
    movl %ebx, 12(%edx)
    movl %esi, 16(%edx)
    movl %edi, 20(%edx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
