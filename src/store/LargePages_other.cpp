#include "LargePages.h"

#include <new>

namespace kivo::store {

// No huge pages to ask for here: ordinary memory.
void* allocateLarge(std::size_t bytes)
{
    return ::operator new(bytes);
}

void freeLarge(void* block, std::size_t /*bytes*/) noexcept
{
    ::operator delete(block);
}

} // namespace kivo::store
