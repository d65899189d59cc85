#pragma once

#include <chrono>

namespace kivo::browserLoop {

// A page's script that does not return to the browser freezes the tab and draws nothing: these
// hand the browser back its event loop from within a handler, where its timers run and its frames
// are drawn, and come back into the handler when they are over. What a person does meanwhile is
// held back and reaches the program once the handler has returned, in order, as a desktop queues
// it while a handler runs.

void sleepFor(std::chrono::milliseconds time);

// Until the browser has drawn its next frame, with what the program painted before the call.
void awaitFrame();

} // namespace kivo::browserLoop
