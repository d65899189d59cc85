#pragma once

#include <chrono>

namespace kivo {

// Time behind a seam: the machine's steady clock, or a test's clock that moves only when asked.
class Clock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    // Returns at `due`, or at once if it has passed.
    virtual void sleepUntil(TimePoint due) = 0;

    // The machine's steady clock, shared by the whole program.
    static Clock& steady();
};

} // namespace kivo
