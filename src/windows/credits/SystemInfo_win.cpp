#include "SystemInfo.h"

#include <windows.h>
// The 16-bit routine's name, which the header still maps to a constant.
#undef GetFreeSpace

#include <cmath>
#include <stdexcept>
#include <string>

namespace kivo {

namespace {

MEMORYSTATUSEX memoryStatus()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status) || status.ullTotalPageFile == 0)
        throw std::runtime_error("Não foi possível ler a memória livre do Windows (erro " +
                                 std::to_string(GetLastError()) + ")");
    return status;
}

} // namespace

// The physical memory free now, as Windows counts it for its own figures.
std::int64_t MachineSystemInfo::GetFreeSpace()
{
    return static_cast<std::int64_t>(memoryStatus().ullAvailPhys);
}

// The free share of the commit limit, what every program's memory draws on system-wide and what
// runs out, as the old system's resource heaps could.
std::int16_t MachineSystemInfo::GetFreeSystemResources()
{
    const MEMORYSTATUSEX status = memoryStatus();
    const double free =
        100.0 * static_cast<double>(status.ullAvailPageFile) / static_cast<double>(status.ullTotalPageFile);
    return static_cast<std::int16_t>(std::lround(free));
}

} // namespace kivo
