#include "BackgroundCheck.h"

#include "Acceptance.h"

#include <sqlite3.h>

#include <cstdint>
#include <utility>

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

// The Null phrases of each phrase table, told by how many there are and where the first lies in
// the table's order, counted from 1 as the phrase editor numbers its rows; nothing when there are none.
std::optional<std::string> findNullPhrases(Connection& connection)
{
    std::string found;
    for (const auto& [table, field] : PhraseTables) {
        // A row at each step, so that no step of a large table works past what one record takes;
        // the type alone, so that a phrase too long to read is never loaded.
        Statement rows =
            connection.prepare(std::string("SELECT typeof(") + field + ") = 'null' FROM " + table + " ORDER BY rowid");
        std::int64_t place = 0;
        std::int64_t first = 0;
        std::int64_t count = 0;
        while (rows.step()) {
            ++place;
            if (rows.integer(0) && count++ == 0)
                first = place;
        }
        if (count == 0)
            continue;
        found += std::string(found.empty() ? "" : "; ") + "na tabela " + table + ", " +
                 (count == 1 ? "a frase número " + std::to_string(first)
                             : std::to_string(count) + " frases, a primeira de número " + std::to_string(first));
    }
    if (found.empty())
        return std::nullopt;
    return "O banco de dados " + connection.where() + " tem frases vazias (Null): " + found + ".";
}

} // namespace

BackgroundCheck::BackgroundCheck(std::filesystem::path file, Finished finished, LeftOut leftOut)
    : finished(std::move(finished)), leftOut(std::move(leftOut)), worker([this, file = std::move(file)] { run(file); })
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
    std::optional<StoreError> damage;
    std::optional<std::string> nullPhrases;
    try {
        Connection connection(file, Connection::Access::ReadOnly);
        Working registered(guard, working, connection.raw());
        if (stopped())
            return;
        damage = findDamage(connection);
        if (!damage && leftOut)
            nullPhrases = findNullPhrases(connection);
    } catch (const RowError& error) {
        damage = error;
    } catch (const StoreError&) {
        // A file that another program holds, or a check cut short, says nothing about damage; the
        // start-up has told every other fault already.
        return;
    }
    if (stopped())
        return;
    if (nullPhrases)
        leftOut(*nullPhrases);
    finished(damage);
}

} // namespace kivo::store
