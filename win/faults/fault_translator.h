#pragma once
// Turns a hardware fault (access violation, division by zero, ...) raised by the library's own
// code inside an entry point into wk::exception codes::HardwareFault, so that the entry's handler reports
// it and the host goes on running. GCC has no _set_se_translator; a vectored handler redirects
// the faulting thread into a trampoline that carries a machine frame and throws, so the C++
// unwinder runs every destructor between the fault and the catch. Code that may fault is built
// with -fnon-call-exceptions.
//
// Only faults whose instruction lies inside this module are translated: a fault in host or
// system code stays with that code's own handlers.

namespace wk::qzic {

// Installs the vectored handler once per process (idempotent); Remove undoes it.
bool InstallFaultTranslator() noexcept;
void RemoveFaultTranslator() noexcept;

// Marks the running thread as being inside a library entry point for the scope's lifetime.
class FaultScope {
public:
    FaultScope() noexcept;
    ~FaultScope();
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
};

} // namespace wk::qzic
