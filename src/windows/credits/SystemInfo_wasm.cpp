#include "SystemInfo.h"

#include <emscripten/heap.h>

#include <malloc.h>

#include <cmath>

namespace kivo {

namespace {

// The program's memory in a page is the heap the browser lets it grow to, and what it has taken
// of it is all it can run out of.
double heapMax()
{
    return static_cast<double>(emscripten_get_heap_max());
}

double heapFree()
{
    return heapMax() - static_cast<double>(mallinfo().uordblks);
}

} // namespace

std::int64_t MachineSystemInfo::GetFreeSpace()
{
    return static_cast<std::int64_t>(heapFree());
}

std::int16_t MachineSystemInfo::GetFreeSystemResources()
{
    return static_cast<std::int16_t>(std::lround(100.0 * heapFree() / heapMax()));
}

} // namespace kivo
