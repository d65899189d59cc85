#include "SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kivo {

namespace {

const char* const MemInfo = "/proc/meminfo";
const char* const FileHandles = "/proc/sys/fs/file-nr";

[[noreturn]] void unreadable(const std::string& what, const char* path)
{
    throw std::runtime_error("Não foi possível ler " + what + " em " + path);
}

} // namespace

// MemAvailable: what can be handed out without swapping, page cache included.
std::int64_t MachineSystemInfo::GetFreeSpace()
{
    std::ifstream in(MemInfo);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, unit;
        std::int64_t kilobytes = 0;
        if (fields >> key >> kilobytes >> unit && key == "MemAvailable:" && unit == "kB")
            return kilobytes * 1024;
    }
    unreadable("a memória livre", MemInfo);
}

// The free share of the kernel's table of open file handles, the system-wide table every program
// draws on and that can run out, as the old system's resource heaps could.
std::int16_t MachineSystemInfo::GetFreeSystemResources()
{
    // Handles in use, handles allocated but unused (always 0 on current kernels), and the limit.
    std::ifstream in(FileHandles);
    std::int64_t allocated = 0, unused = 0, limit = 0;
    if (!(in >> allocated >> unused >> limit) || limit <= 0)
        unreadable("a tabela de arquivos abertos", FileHandles);
    const long double free = static_cast<long double>(limit) - (allocated - unused);
    // Rounded rather than truncated: a limit the kernel sets out of reach reads as all free.
    const long double percent = std::round(100.0L * free / static_cast<long double>(limit));
    return static_cast<std::int16_t>(std::clamp(percent, 0.0L, 100.0L));
}

} // namespace kivo
