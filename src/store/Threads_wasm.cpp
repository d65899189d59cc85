#include <pthread.h>

// The browser lends a page threads only when it is isolated from every other origin, which a static
// host rarely sets up. Here a thread the program starts does its work at once, to its end, before
// the call that started it returns: it is as if it had already finished, so whoever waits for it, a
// future or a join, waits for nothing. Emscripten's own routines, which refuse every thread, give
// way to these.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*work)(void*), void* argument)
{
    static pthread_t started = 0;
    *thread = ++started;
    work(argument);
    return 0;
}

extern "C" int pthread_join(pthread_t, void** result)
{
    if (result)
        *result = nullptr;
    return 0;
}

extern "C" int pthread_detach(pthread_t)
{
    return 0;
}
