#include "Connection.h"

#include "Files.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace kivo::store {

namespace fs = std::filesystem;

namespace {

const std::string PhraseFileName = "Kivo.mdb";

// The engine calls back every WorkTick steps of its virtual machine. Reading or writing a record
// takes a few dozen, so a statement still at work after a million is running away; the file's own
// check grows with the file and gets a tick more for each of its pages (findDamage).
constexpr int WorkTick = 1000;
constexpr int WorkBudget = 1000;

// A row holds one phrase and a few small fields beside it; a longer value is never even loaded.
constexpr int RowLimit = 2 * static_cast<int>(MaxPhraseBytes);

// The limits that SQLite's advice for untrusted files suggests, wide enough for the program's
// own statements and for the phrase editor's.
constexpr std::pair<int, int> Limits[] = {
    {SQLITE_LIMIT_LENGTH, RowLimit},     {SQLITE_LIMIT_SQL_LENGTH, 100000}, {SQLITE_LIMIT_COLUMN, 100},
    {SQLITE_LIMIT_EXPR_DEPTH, 10},       {SQLITE_LIMIT_COMPOUND_SELECT, 3}, {SQLITE_LIMIT_VDBE_OP, 25000},
    {SQLITE_LIMIT_FUNCTION_ARG, 8},      {SQLITE_LIMIT_ATTACHED, 0},        {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 100}, {SQLITE_LIMIT_TRIGGER_DEPTH, 10},  {SQLITE_LIMIT_WORKER_THREADS, 0},
};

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
        const std::string name = utf8(entry.path().filename());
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
    connection->startWork();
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
        return Value(std::string(text, checkedSize(index)));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, index));
        const std::size_t size = checkedSize(index);
        return Value(Value::Blob{bytes ? std::string(bytes, size) : std::string()});
    }
    default:
        return Value();
    }
}

std::size_t Statement::checkedSize(int index) const
{
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle.get(), index));
    if (size > MaxPhraseBytes)
        connection->failOn(SQLITE_TOOBIG, failure);
    return size;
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

Connection::Connection(fs::path file, Access access) : path(std::move(file)), budget(WorkBudget)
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
    const int rc = sqlite3_open_v2(utf8(path).c_str(), &opened, flags, nullptr);
    db.reset(opened);
    if (rc != SQLITE_OK)
        fail("Não foi possível abrir o banco de dados " + where() + ": " + message(rc) + ".");
    sqlite3_extended_result_codes(raw(), 1);
    // Long enough for another program's short write, short enough to tell the user within 2 s.
    sqlite3_busy_timeout(raw(), 1500);
    constexpr std::pair<int, int> Protections[] = {{SQLITE_DBCONFIG_DEFENSIVE, 1},
                                                   {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                                                   {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                                                   {SQLITE_DBCONFIG_ENABLE_VIEW, 0}};
    for (const auto& [option, on] : Protections) {
        if (const int rc = sqlite3_db_config(raw(), option, on, nullptr))
            fail("Não foi possível proteger o banco de dados " + where() + ": " + message(rc) + ".");
    }
    for (const auto& [limit, value] : Limits)
        sqlite3_limit(raw(), limit, value);
    sqlite3_progress_handler(raw(), WorkTick, &Connection::progress, this);
    // Neither pragma reads the schema, so nothing of the file is parsed before it is protected.
    exec("PRAGMA mmap_size = 0; PRAGMA cell_size_check = ON");
    // Reading the schema is what tells a database from any other file.
    startWork();
    if (const int rc = sqlite3_exec(raw(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr))
        failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
}

Statement Connection::prepare(std::string_view sql, std::string failure)
{
    startWork();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(raw(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &statement, nullptr);
    // Owned at once, so that no failure below can leak it.
    Statement owned(*this, statement, failure.empty() ? "Erro no banco de dados " + where() : std::move(failure));
    if (rc != SQLITE_OK)
        failOn(rc, "Erro no banco de dados " + where());
    return owned;
}

void Connection::exec(const char* sql)
{
    startWork();
    if (const int rc = sqlite3_exec(raw(), sql, nullptr, nullptr, nullptr))
        failOn(rc, "Erro no banco de dados " + where());
}

int Connection::changes() const
{
    return sqlite3_changes(raw());
}

std::optional<std::string> Connection::findDamage()
{
    // The check's work grows with the file, a few hundred steps a page: a tick of work a page
    // leaves it ample room on a sound file of any size and still stops one that runs away.
    std::int64_t pages = 0;
    {
        Statement count = prepare("PRAGMA page_count");
        if (count.step())
            pages = count.integer(0);
    }
    struct Restore {
        int& budget;
        ~Restore() { budget = WorkBudget; }
    } restore{budget};
    budget = static_cast<int>(std::min<std::int64_t>(WorkBudget + pages, std::numeric_limits<int>::max()));
    // Three findings say enough, and the check stops looking after them.
    Statement check = prepare("PRAGMA quick_check(3)", "A verificação do banco de dados " + where() + " falhou");
    std::string found;
    try {
        while (check.step()) {
            const std::string line = check.column(0).toText().value_or(std::string());
            if (line != "ok")
                found += (found.empty() ? "" : "; ") + line;
        }
    } catch (const RowError&) {
        // Damage bad enough to stop the check itself.
        found = "a própria verificação não chegou ao fim";
    }
    if (found.empty())
        return std::nullopt;
    return "O banco de dados " + where() + " está danificado: " + found + ".";
}

void Connection::startWork()
{
    workLeft = budget;
    overrun = false;
}

int Connection::progress(void* connection)
{
    auto* self = static_cast<Connection*>(connection);
    if (--self->workLeft > 0)
        return 0;
    self->overrun = true;
    return 1;
}

std::string Connection::where() const
{
    return "\"" + utf8(path) + "\"";
}

std::string Connection::message(int rc) const
{
    // The engine speaks English; the results a person may meet are told in Portuguese.
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
        return "o arquivo está danificado";
    case SQLITE_NOTADB:
        return "o conteúdo não tem o formato do SQLite";
    case SQLITE_BUSY:
        return "o arquivo está em uso por outro programa";
    case SQLITE_LOCKED:
        return "uma tabela está bloqueada por outra operação";
    case SQLITE_READONLY:
        return "o arquivo só pode ser lido, não gravado";
    case SQLITE_CANTOPEN:
        return "o arquivo não pode ser aberto";
    case SQLITE_FULL:
        return "o disco está cheio";
    case SQLITE_IOERR:
        return "houve um erro de leitura ou gravação no disco";
    case SQLITE_PERM:
        return "o sistema não dá permissão para isso";
    case SQLITE_AUTH:
        return "o acesso foi negado";
    case SQLITE_TOOBIG:
        return "um texto passa do limite de " + std::to_string(MaxPhraseBytes) + " bytes";
    case SQLITE_NOMEM:
        return "falta memória";
    case SQLITE_INTERRUPT:
        return "a operação foi interrompida";
    case SQLITE_CONSTRAINT:
        return "um registro fere uma regra do banco de dados";
    case SQLITE_SCHEMA:
        return "a estrutura do banco de dados mudou durante a operação";
    }
    return db ? sqlite3_errmsg(raw()) : sqlite3_errstr(rc);
}

void Connection::fail(const std::string& text) const
{
    throw StoreError(text);
}

void Connection::failOn(int rc, const std::string& what) const
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
        fail("O banco de dados " + where() + " está em uso por outro programa.");
    case SQLITE_INTERRUPT:
        if (overrun)
            fail(what + ": a operação ia longe demais e foi interrompida, sem gravar nada.");
        break;
    case SQLITE_TOOBIG:
        throw TooLongError(what + ": " + message(rc) + ".");
    case SQLITE_CORRUPT:
        throw RowError(what + ": " + message(rc) + ".");
    }
    fail(what + ": " + message(rc) + ".");
}

Transaction::Transaction(Connection& connection) : connection(connection)
{
    connection.exec("BEGIN IMMEDIATE");
    try {
        if (const auto damage = connection.findDamage())
            connection.fail(*damage + " Nada foi gravado nele.");
    } catch (...) {
        rollback();
        throw;
    }
}

Transaction::~Transaction()
{
    if (!done)
        rollback();
}

void Transaction::rollback()
{
    // Also after a statement failed inside: the engine may have rolled back already, which is fine.
    sqlite3_exec(connection.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    connection.exec("COMMIT");
    done = true;
}

} // namespace kivo::store
