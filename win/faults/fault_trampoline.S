/* Entered (never called) from the vectored fault handler with RSP pointing at a machine frame
   that holds the faulting RIP and RSP. UWOP_PUSH_MACHFRAME tells the unwinder to take the
   caller's RIP and RSP from that frame, so unwinding continues in the faulting function. */
    .text
    .globl qzic_fault_trampoline
    .def qzic_fault_trampoline; .scl 2; .type 32; .endef
    .seh_proc qzic_fault_trampoline
qzic_fault_trampoline:
    .seh_pushframe
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    call qzic_throw_hardware_fault
    int3
    .seh_endproc
