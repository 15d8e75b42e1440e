// The C++ heap of the allocation test, behind the library's allocation seam: a refused
// allocation throws std::bad_alloc as a real shortage would. The other forms of operator new and
// delete that the runtime provides come down to these two.
#include "win/resources/allocation_seam.h"

#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
    if (wk::qzic::AllocationRefused(wk::qzic::Allocation::Heap)) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
