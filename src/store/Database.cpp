#include "Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace kivo::store {

namespace fs = std::filesystem;

namespace {

void (*beforeCommitHook)() = nullptr;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Identifiers always come from the program's own fixed names; they are still quoted.
std::string sqlQuoted(const std::string& identifier)
{
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

} // namespace

fs::path findInDirectory(const fs::path& directory, const std::string& name)
{
    const fs::path exact = directory / name;
    std::error_code error;
    if (fs::exists(exact, error))
        return exact;
    const std::string wanted = lower(name);
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        if (lower(entry.path().filename().string()) == wanted)
            return entry.path();
    }
    return exact;
}

class Connection {
public:
    explicit Connection(fs::path file) : file(std::move(file)) {}
    ~Connection() { sqlite3_close_v2(db); }

    void open()
    {
        std::error_code error;
        if (!fs::is_regular_file(file, error))
            fail("O banco de dados " + where() + " não foi encontrado.");
        // An empty file would pass for an empty database and be written to; it is not the database.
        if (fs::file_size(file, error) == 0 && !error)
            fail("O arquivo " + where() + " está vazio: não é um banco de dados.");
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
            fail("Não foi possível abrir o banco de dados " + where() + ": " + message() + ".");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 2000);
        // Reading the schema is what tells a database from any other file.
        if (const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr))
            failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
    }

    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            fail("Erro no banco de dados " + where() + ": " + message() + ".");
        return statement;
    }

    [[noreturn]] void fail(const std::string& text) const { throw StoreError(text); }

    // A file that another program holds is told apart from every other failure.
    [[noreturn]] void failOn(int rc, const std::string& what) const
    {
        if ((rc & 0xff) == SQLITE_BUSY)
            fail("O banco de dados " + where() + " está em uso por outro programa: " + message() + ".");
        fail(what + ": " + message() + ".");
    }

    std::string where() const { return "\"" + file.string() + "\""; }

    std::string message() const { return db ? sqlite3_errmsg(db) : "sem memória"; }

    void exec(const char* sql)
    {
        if (const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr))
            failOn(rc, "Erro no banco de dados " + where());
    }

    fs::path file;
    sqlite3* db = nullptr;
};

namespace {

// Leaves a cached statement reset, so that it holds no lock once the call is over.
struct Reset {
    sqlite3_stmt* statement;
    ~Reset()
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

Value columnValue(sqlite3_stmt* statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, index)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(statement, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        return Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, index))));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, index));
        const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, index));
        return Value(Value::Blob{bytes ? std::string(bytes, size) : std::string()});
    }
    default:
        return Value();
    }
}

void bind(sqlite3_stmt* statement, int index, const Value& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                sqlite3_bind_null(statement, index);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                sqlite3_bind_int64(statement, index, v);
            else if constexpr (std::is_same_v<T, double>)
                sqlite3_bind_double(statement, index, v);
            else if constexpr (std::is_same_v<T, std::string>)
                sqlite3_bind_text(statement, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_blob(statement, index, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        },
        value.raw());
}

} // namespace

Database::Database(const fs::path& path) : connection(std::make_shared<Connection>(path))
{
    connection->open();
}

const fs::path& Database::path() const
{
    return connection->file;
}

Dynaset Database::CreateDynaset(const std::string& table)
{
    sqlite3_stmt* find =
        connection->prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    sqlite3_bind_text(find, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::string actual;
    if (sqlite3_step(find) == SQLITE_ROW)
        actual = reinterpret_cast<const char*>(sqlite3_column_text(find, 0));
    sqlite3_finalize(find);
    if (actual.empty())
        connection->fail("A tabela " + table + " não existe no banco de dados " + connection->where() + ".");

    std::vector<std::string> columns;
    sqlite3_stmt* info = connection->prepare("SELECT name FROM pragma_table_info(?1)");
    sqlite3_bind_text(info, 1, actual.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(info) == SQLITE_ROW)
        columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
    sqlite3_finalize(info);

    Dynaset cursor(connection, actual, std::move(columns));
    cursor.current = cursor.seek(cursor.first, std::nullopt);
    return cursor;
}

Dynaset::Dynaset(std::shared_ptr<Connection> conn, std::string name, std::vector<std::string> cols)
    : connection(std::move(conn)), table(std::move(name)), columns(std::move(cols))
{
    std::string selected = "rowid";
    for (const auto& c : columns)
        selected += ", " + sqlQuoted(c);
    const std::string from = "SELECT " + selected + " FROM " + sqlQuoted(table);
    first = connection->prepare(from + " ORDER BY rowid LIMIT 1");
    next = connection->prepare(from + " WHERE rowid > ?1 ORDER BY rowid LIMIT 1");
}

Dynaset::~Dynaset()
{
    sqlite3_finalize(first);
    sqlite3_finalize(next);
}

Dynaset::Dynaset(Dynaset&& other) noexcept
    : connection(std::move(other.connection)), table(std::move(other.table)), columns(std::move(other.columns)),
      current(other.current), record(std::move(other.record)), first(std::exchange(other.first, nullptr)),
      next(std::exchange(other.next, nullptr)), edits(std::move(other.edits))
{
}

std::optional<std::int64_t> Dynaset::seek(sqlite3_stmt* statement, std::optional<std::int64_t> after)
{
    Reset reset{statement};
    if (after)
        sqlite3_bind_int64(statement, 1, *after);
    const int rc = sqlite3_step(statement);
    record.clear();
    if (rc == SQLITE_ROW) {
        // The record is read with the move, one statement for both.
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            record.push_back(columnValue(statement, i + 1));
        return sqlite3_column_int64(statement, 0);
    }
    if (rc != SQLITE_DONE)
        connection->fail("Erro ao ler a tabela " + table + " de " + connection->where() + ": " + connection->message() +
                         ".");
    return std::nullopt;
}

void Dynaset::MoveFirst()
{
    current = seek(first, std::nullopt);
    if (!current)
        connection->fail("A tabela " + table + " do banco de dados " + connection->where() + " está vazia.");
}

void Dynaset::MoveNext()
{
    if (!current)
        connection->fail("Não há registro atual na tabela " + table + ".");
    current = seek(next, current);
}

void advanceWithWrap(Dynaset& cursor)
{
    cursor.MoveNext();
    if (cursor.Eof())
        cursor.MoveFirst();
}

std::size_t Dynaset::columnIndex(const std::string& name) const
{
    const std::string wanted = lower(name);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (lower(columns[i]) == wanted)
            return i;
    }
    connection->fail("O campo " + name + " não existe na tabela " + table + " de " + connection->where() + ".");
}

Value Dynaset::field(const std::string& name) const
{
    if (!current)
        connection->fail("Não há registro atual na tabela " + table + ".");
    return record[columnIndex(name)];
}

void Dynaset::Edit()
{
    if (!current)
        connection->fail("Não há registro atual na tabela " + table + ".");
    edits.emplace();
}

void Dynaset::setField(const std::string& name, Value value)
{
    if (!edits)
        connection->fail("A tabela " + table + " não está em edição.");
    edits->emplace_back(columns[columnIndex(name)], std::move(value));
}

void Dynaset::setBeforeCommitHook(void (*hook)())
{
    beforeCommitHook = hook;
}

void Dynaset::Update()
{
    if (!edits)
        connection->fail("A tabela " + table + " não está em edição.");
    auto pending = std::move(*edits);
    edits.reset();
    if (pending.empty())
        return;
    std::string sql = "UPDATE " + sqlQuoted(table) + " SET ";
    for (size_t i = 0; i < pending.size(); ++i)
        sql += (i ? ", " : "") + sqlQuoted(pending[i].first) + " = ?" + std::to_string(i + 1);
    sql += " WHERE rowid = ?" + std::to_string(pending.size() + 1);

    connection->exec("BEGIN IMMEDIATE");
    sqlite3_stmt* update = nullptr;
    try {
        update = connection->prepare(sql);
        for (size_t i = 0; i < pending.size(); ++i)
            bind(update, static_cast<int>(i + 1), pending[i].second);
        sqlite3_bind_int64(update, static_cast<int>(pending.size() + 1), *current);
        if (sqlite3_step(update) != SQLITE_DONE)
            connection->fail("Não foi possível gravar no banco de dados " + connection->where() + ": " +
                             connection->message() + ".");
        if (sqlite3_changes(connection->db) != 1)
            connection->fail("O registro a gravar não existe mais na tabela " + table + ".");
        sqlite3_finalize(std::exchange(update, nullptr));
        if (beforeCommitHook)
            beforeCommitHook();
        connection->exec("COMMIT");
    } catch (...) {
        sqlite3_finalize(update);
        sqlite3_exec(connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace kivo::store
