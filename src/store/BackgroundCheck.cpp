#include "BackgroundCheck.h"

#include "Connection.h"

#include <sqlite3.h>

namespace kivo::store {

namespace {

// Shows the connection to the check's owner while the check runs, so that ending it can interrupt.
class Working {
public:
    Working(std::mutex& guard, sqlite3*& working, sqlite3* db) : guard(guard), working(working)
    {
        std::lock_guard lock(guard);
        working = db;
    }
    ~Working()
    {
        std::lock_guard lock(guard);
        working = nullptr;
    }

private:
    std::mutex& guard;
    sqlite3*& working;
};

} // namespace

BackgroundCheck::BackgroundCheck(std::filesystem::path file, Finished finished)
    : finished(std::move(finished)), worker([this, file = std::move(file)] { run(file); })
{
}

BackgroundCheck::~BackgroundCheck()
{
    {
        std::lock_guard lock(guard);
        stopping = true;
        if (working)
            sqlite3_interrupt(working);
    }
    worker.join();
}

bool BackgroundCheck::stopped()
{
    std::lock_guard lock(guard);
    return stopping;
}

void BackgroundCheck::run(const std::filesystem::path& file)
{
    std::optional<std::string> damage;
    try {
        Connection connection(file, Connection::Access::ReadOnly);
        Working registered(guard, working, connection.raw());
        if (stopped())
            return;
        damage = connection.findDamage();
    } catch (const RowError& error) {
        damage = error.what();
    } catch (const StoreError&) {
        // A file that another program holds, or a check cut short, says nothing about damage; the
        // start-up has told every other fault already.
        return;
    }
    if (!stopped())
        finished(damage);
}

} // namespace kivo::store
