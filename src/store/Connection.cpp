#include "Connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace kivo::store {

namespace fs = std::filesystem;

namespace {

const std::string PhraseFileName = "Kivo.mdb";

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace

fs::path phraseFile(const fs::path& directory)
{
    const fs::path exact = directory / PhraseFileName;
    std::error_code error;
    if (fs::exists(fs::symlink_status(exact, error)))
        return exact;
    std::vector<std::string> matches;
    const std::string wanted = lower(PhraseFileName);
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (lower(name) == wanted)
            matches.push_back(name);
    }
    if (matches.empty())
        return exact;
    // The directory lists its names in no fixed order; the choice must not depend on it.
    return directory / *std::min_element(matches.begin(), matches.end());
}

void Deleter::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void Deleter::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

Statement::Statement(Connection& connection, sqlite3_stmt* statement, std::string failure)
    : connection(&connection), handle(statement), failure(std::move(failure))
{
}

void Statement::bind(int index, const Value& value)
{
    sqlite3_stmt* s = handle.get();
    const int rc = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return sqlite3_bind_null(s, index);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return sqlite3_bind_int64(s, index, v);
            else if constexpr (std::is_same_v<T, double>)
                return sqlite3_bind_double(s, index, v);
            else if constexpr (std::is_same_v<T, std::string>)
                return sqlite3_bind_text64(s, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else
                return sqlite3_bind_blob64(s, index, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
        },
        value.raw());
    if (rc != SQLITE_OK)
        connection->failOn(rc, failure);
}

bool Statement::step()
{
    const int rc = sqlite3_step(handle.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    connection->failOn(rc, failure);
}

Value Statement::column(int index) const
{
    sqlite3_stmt* s = handle.get();
    switch (sqlite3_column_type(s, index)) {
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(s, index)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(s, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
        return Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, index))));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, index));
        const auto size = static_cast<size_t>(sqlite3_column_bytes(s, index));
        return Value(Value::Blob{bytes ? std::string(bytes, size) : std::string()});
    }
    default:
        return Value();
    }
}

std::int64_t Statement::integer(int index) const
{
    return sqlite3_column_int64(handle.get(), index);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(handle.get());
}

void Statement::reset()
{
    sqlite3_reset(handle.get());
    sqlite3_clear_bindings(handle.get());
}

Connection::Connection(fs::path file, Access access) : path(std::move(file))
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        fail("O banco de dados " + where() + " não foi encontrado.");
    // An empty file would pass for an empty database and be written to; it is not the database.
    if (fs::file_size(path, error) == 0 && !error)
        fail("O arquivo " + where() + " está vazio: não é um banco de dados.");
    const int flags =
        (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW;
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &opened, flags, nullptr);
    db.reset(opened);
    if (rc != SQLITE_OK)
        fail("Não foi possível abrir o banco de dados " + where() + ": " + message() + ".");
    sqlite3_extended_result_codes(raw(), 1);
    sqlite3_busy_timeout(raw(), 2000);
    // Reading the schema is what tells a database from any other file.
    if (const int rc = sqlite3_exec(raw(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr))
        failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
}

Statement Connection::prepare(std::string_view sql, std::string failure)
{
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(raw(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &statement, nullptr);
    // Owned at once, so that no failure below can leak it.
    Statement owned(*this, statement, failure.empty() ? "Erro no banco de dados " + where() : std::move(failure));
    if (rc != SQLITE_OK)
        fail("Erro no banco de dados " + where() + ": " + message() + ".");
    return owned;
}

void Connection::exec(const char* sql)
{
    if (const int rc = sqlite3_exec(raw(), sql, nullptr, nullptr, nullptr))
        failOn(rc, "Erro no banco de dados " + where());
}

int Connection::changes() const
{
    return sqlite3_changes(raw());
}

std::string Connection::where() const
{
    return "\"" + path.string() + "\"";
}

std::string Connection::message() const
{
    return db ? sqlite3_errmsg(raw()) : "sem memória";
}

void Connection::fail(const std::string& text) const
{
    throw StoreError(text);
}

void Connection::failOn(int rc, const std::string& what) const
{
    if ((rc & 0xff) == SQLITE_BUSY)
        fail("O banco de dados " + where() + " está em uso por outro programa: " + message() + ".");
    fail(what + ": " + message() + ".");
}

Transaction::Transaction(Connection& connection) : connection(connection)
{
    connection.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    // Also when a statement failed inside: the engine may have rolled back already, which is fine.
    if (!done)
        sqlite3_exec(connection.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    connection.exec("COMMIT");
    done = true;
}

} // namespace kivo::store
