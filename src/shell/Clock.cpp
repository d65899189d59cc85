/*
 * Supplies the machine clock behind Clock::steady(), which builds one instance on the first call
 * and returns it thereafter.
 */
#include "Clock.h"

#include <thread>

namespace kivo {

namespace {

class SteadyClock : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepUntil(TimePoint due) override { std::this_thread::sleep_until(due); }
};

} // namespace

Clock& Clock::steady()
{
    static SteadyClock clock;
    return clock;
}

} // namespace kivo
