#include "SystemInfo.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kivo {

namespace {

[[noreturn]] void unreadable(const std::string& what)
{
    throw std::runtime_error("Não foi possível ler " + what + " do Windows (erro " + std::to_string(GetLastError()) +
                             ")");
}

// A process may hold this many GDI objects, and as many USER objects, unless the machine's
// registry says otherwise: the heaps whose free share the old system called its resources.
DWORD handleQuota(const wchar_t* name)
{
    DWORD quota = 0;
    DWORD size = sizeof(quota);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows", name,
                     RRF_RT_REG_DWORD, nullptr, &quota, &size) != ERROR_SUCCESS ||
        quota == 0)
        return 10000;
    return quota;
}

} // namespace

// Every Windows that runs this program runs in protected mode with paged virtual memory.
std::uint32_t MachineSystemInfo::GetWinFlags()
{
    return WF_ENHANCED;
}

// The physical memory free now, as Windows counts it for its own figures.
std::int64_t MachineSystemInfo::GetFreeSpace()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        unreadable("a memória livre");
    return static_cast<std::int64_t>(status.ullAvailPhys);
}

// The free share of this process's GDI and USER handle quotas, whichever is fuller.
std::int16_t MachineSystemInfo::GetFreeSystemResources()
{
    const HANDLE self = GetCurrentProcess();
    SetLastError(ERROR_SUCCESS);
    const DWORD gdi = GetGuiResources(self, GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(self, GR_USEROBJECTS);
    if (gdi == 0 && user == 0 && GetLastError() != ERROR_SUCCESS)
        unreadable("os recursos do sistema");
    const double used = std::max(static_cast<double>(gdi) / handleQuota(L"GDIProcessHandleQuota"),
                                 static_cast<double>(user) / handleQuota(L"USERProcessHandleQuota"));
    return static_cast<std::int16_t>(std::clamp(100.0 - 100.0 * used + 0.5, 0.0, 100.0));
}

} // namespace kivo
