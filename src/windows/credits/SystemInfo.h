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

// Reads this machine's own figures: on Linux from /proc, on Windows from the Win32 API. A figure
// that cannot be read is an error.
class MachineSystemInfo : public SystemInfo {
public:
    // Every system that runs this program, Linux or Windows, runs it in protected mode with paged
    // virtual memory.
    std::uint32_t GetWinFlags() override { return WF_ENHANCED; }
    std::int64_t GetFreeSpace() override;
    std::int16_t GetFreeSystemResources() override;
};

} // namespace kivo
