#pragma once

#include <cstdint>

namespace kivo {

// What the credits window tells about the machine: a configuration flag word, the free memory and
// the share of the system's resources still free.
class SystemInfo {
public:
    // Set in the flag word when the system runs in protected mode with paged virtual memory.
    static constexpr std::uint32_t WF_ENHANCED = 0x20;

    virtual ~SystemInfo() = default;

    virtual std::uint32_t GetWinFlags() = 0;
    // In bytes; wider than 32 bits, since today's machines have more than 4 GiB free.
    virtual std::int64_t GetFreeSpace() = 0;
    // A percentage from 0 to 100.
    virtual std::int16_t GetFreeSystemResources() = 0;
};

// Reads this Linux machine's figures from /proc; a figure that cannot be read is an error.
class LinuxSystemInfo : public SystemInfo {
public:
    // Every Linux process runs in protected mode with paged virtual memory; a kernel without an
    // MMU could not run this program's toolkit at all.
    std::uint32_t GetWinFlags() override { return WF_ENHANCED; }
    // MemAvailable: what can be handed out without swapping, page cache included.
    std::int64_t GetFreeSpace() override;
    // The free share of the kernel's table of open file handles, the system-wide table every
    // program draws on and that can run out, as the old system's resource heaps could.
    std::int16_t GetFreeSystemResources() override;
};

} // namespace kivo
