#include "win/faults/fault_translator.h"

#include "base/error_codes.h"
#include "base/exception.h"

#include <windows.h>

#include <malloc.h>

#include <atomic>
#include <cstdint>

extern "C" void qzic_fault_trampoline();

namespace wk::qzic {

namespace {

PVOID handler = nullptr;
DWORD depthSlot = TLS_OUT_OF_INDEXES;
std::uintptr_t moduleBegin = 0;
std::uintptr_t moduleEnd = 0;
// Set per thread when a stack overflow was translated: the guard page must be put back.
DWORD overflowSlot = TLS_OUT_OF_INDEXES;

std::uintptr_t Depth() noexcept { return reinterpret_cast<std::uintptr_t>(::TlsGetValue(depthSlot)); }

bool IsTranslated(DWORD code) noexcept {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_STACK_OVERFLOW:
        return true;
    default:
        return false;
    }
}

LONG CALLBACK Translate(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    CONTEXT* context = info->ContextRecord;
    if (!IsTranslated(code) || Depth() == 0) return EXCEPTION_CONTINUE_SEARCH;
    if (context->Rip < moduleBegin || context->Rip >= moduleEnd) return EXCEPTION_CONTINUE_SEARCH;
    if (code == EXCEPTION_STACK_OVERFLOW) ::TlsSetValue(overflowSlot, reinterpret_cast<void*>(1));

    // Build the machine frame an interrupt would push (RIP, CS, EFLAGS, RSP, SS) below the
    // faulting stack and continue in the trampoline, whose unwind data declares that frame.
    auto* frame = reinterpret_cast<std::uint64_t*>((context->Rsp - 128) & ~std::uint64_t{15});
    frame -= 5; // entered like a called function: RSP is 8 modulo 16
    // The C++ unwinder looks up the instruction before a return address; one past the faulting
    // instruction's first byte makes that lookup land on the faulting instruction itself.
    frame[0] = context->Rip + 1;
    frame[1] = context->SegCs;
    frame[2] = context->EFlags;
    frame[3] = context->Rsp;
    frame[4] = context->SegSs;
    context->Rsp = reinterpret_cast<std::uint64_t>(frame);
    context->Rip = reinterpret_cast<std::uint64_t>(&qzic_fault_trampoline);
    return EXCEPTION_CONTINUE_EXECUTION;
}

bool FindModuleRange() noexcept {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&Translate), &module))
        return false;
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    moduleBegin = base;
    moduleEnd = base + nt->OptionalHeader.SizeOfImage;
    return true;
}

} // namespace

extern "C" [[noreturn]] void qzic_throw_hardware_fault() { ThrowError(codes::HardwareFault); }

bool InstallFaultTranslator() noexcept {
    if (handler) return true;
    if (depthSlot == TLS_OUT_OF_INDEXES) depthSlot = ::TlsAlloc();
    if (overflowSlot == TLS_OUT_OF_INDEXES) overflowSlot = ::TlsAlloc();
    if (depthSlot == TLS_OUT_OF_INDEXES || overflowSlot == TLS_OUT_OF_INDEXES || !FindModuleRange()) return false;
    handler = ::AddVectoredExceptionHandler(1, Translate);
    return handler != nullptr;
}

void RemoveFaultTranslator() noexcept {
    if (handler) ::RemoveVectoredExceptionHandler(handler);
    handler = nullptr;
    for (DWORD* slot : {&depthSlot, &overflowSlot}) {
        if (*slot != TLS_OUT_OF_INDEXES) ::TlsFree(*slot);
        *slot = TLS_OUT_OF_INDEXES;
    }
}

FaultScope::FaultScope() noexcept {
    if (depthSlot != TLS_OUT_OF_INDEXES) ::TlsSetValue(depthSlot, reinterpret_cast<void*>(Depth() + 1));
}

FaultScope::~FaultScope() {
    if (depthSlot == TLS_OUT_OF_INDEXES) return;
    ::TlsSetValue(depthSlot, reinterpret_cast<void*>(Depth() - 1));
    if (::TlsGetValue(overflowSlot)) {
        ::TlsSetValue(overflowSlot, nullptr);
        _resetstkoflw();
    }
}

} // namespace wk::qzic
