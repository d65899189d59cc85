#include "LargePages.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace kivo::store {

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

bool large(std::size_t bytes)
{
    return bytes >= 2 * HugePage;
}

std::size_t rounded(std::size_t bytes)
{
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

} // namespace

void* allocateLarge(std::size_t bytes)
{
    if (!large(bytes))
        return ::operator new(bytes);
    // Mapped whole and aligned to a huge page, so every page of it can be one.
    const std::size_t size = rounded(bytes) + HugePage;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<char*>(mapped);
    auto* aligned =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + HugePage - 1) / HugePage * HugePage);
    if (aligned != start)
        munmap(start, static_cast<std::size_t>(aligned - start));
    const std::size_t tail = size - static_cast<std::size_t>(aligned - start) - rounded(bytes);
    if (tail)
        munmap(aligned + rounded(bytes), tail);
    // Only advice: without huge pages the block is ordinary memory.
    madvise(aligned, rounded(bytes), MADV_HUGEPAGE);
    return aligned;
}

void freeLarge(void* block, std::size_t bytes) noexcept
{
    if (large(bytes))
        munmap(block, rounded(bytes));
    else
        ::operator delete(block);
}

} // namespace kivo::store
