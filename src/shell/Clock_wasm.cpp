#include "BrowserLoop.h"
#include "Clock.h"

namespace kivo {

namespace {

// A wait goes through the browser's event loop. Qt's own nested event loop would not wait while a
// window closed by the handler waits to be deleted.
class BrowserClock : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    void sleepUntil(TimePoint due) override
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now());
        if (left.count() > 0)
            browserLoop::sleepFor(left);
    }
};

} // namespace

Clock& Clock::steady()
{
    static BrowserClock clock;
    return clock;
}

} // namespace kivo
