#pragma once

#include <cstddef>
#include <vector>

namespace kivo::store {

// Memory for the lists of a million rows that the editor fills at once, as at Ctrl+End: where the
// system gives huge pages for the asking, a large block comes in them, and filling it faults some
// tens of times instead of ten thousand, each fault also stopping the thread that checks the file.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* block, std::size_t bytes) noexcept;

template <class T> struct LargePages {
    using value_type = T;

    LargePages() = default;
    template <class U> explicit(false) LargePages(const LargePages<U>& /*other*/) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { freeLarge(block, n * sizeof(T)); }

    template <class U> bool operator==(const LargePages<U>& /*other*/) const noexcept { return true; }
};

template <class T> using LargeVector = std::vector<T, LargePages<T>>;

} // namespace kivo::store
