/*
 * Opens a phrase file through SQLite, runs statements on it and turns the engine's results into
 * exceptions with Portuguese words. The public constructor first judges the file through a second,
 * short-lived Connection on the live file, on the untouched file or on a recovered private copy,
 * and only then opens it for use. Compiling, stepping and running SQL each begin with startWork(),
 * which refills the budget that progress() counts down as the engine works. Failures of these
 * calls end in failOn(), which picks the exception class, so its order of tests decides what
 * callers can catch. Transaction builds on exec() and holds the write lock while the file is
 * checked and written.
 */
#include "Connection.h"

#include "Acceptance.h"
#include "Files.h"
#include "Gate.h"

#include <sqlite3.h>

#include <algorithm>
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
// check grows with the file and gets a tick more for each of its pages (WiderBudget).
constexpr int WorkTick = 1000;
// Counted in callbacks, not steps: 1000 callbacks of 1000 steps each make the million.
constexpr int WorkBudget = 1000;

// A row holds one phrase and a few small fields beside it; a longer value is never even loaded. The
// phrase limit counts UTF-8, and a file in UTF-16 stores the longest phrase in up to twice that.
constexpr int RowLimit = 2 * static_cast<int>(MaxPhraseBytes) + 4096;

// The limits that SQLite's advice for untrusted files suggests, wide enough for the program's
// own statements and for the phrase editor's.
constexpr std::pair<int, int> Limits[] = {
    {SQLITE_LIMIT_LENGTH, RowLimit},     {SQLITE_LIMIT_SQL_LENGTH, 100000}, {SQLITE_LIMIT_COLUMN, 100},
    {SQLITE_LIMIT_EXPR_DEPTH, 10},       {SQLITE_LIMIT_COMPOUND_SELECT, 3}, {SQLITE_LIMIT_VDBE_OP, 25000},
    {SQLITE_LIMIT_FUNCTION_ARG, 8},      {SQLITE_LIMIT_ATTACHED, 0},        {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 100}, {SQLITE_LIMIT_TRIGGER_DEPTH, 10},  {SQLITE_LIMIT_WORKER_THREADS, 0},
};

} // namespace

StoreError::StoreError(const std::string& text, std::string details, fs::path file)
    : std::runtime_error(text), engineWords(std::move(details)), named(std::move(file))
{
}

// The result has the class being built, not that of `fault`: a RowError wrapped this way is a
// plain StoreError, which a handler for RowError no longer catches.
StoreError::StoreError(const std::string& before, const StoreError& fault, const std::string& after)
    : StoreError(before + fault.what() + after, fault.details(), fault.file())
{
}

int engineLimit(int limit)
{
    for (const auto& [which, value] : Limits) {
        if (which == limit)
            return value;
    }
    // Not proof that a limit is left alone: SQLITE_LIMIT_ATTACHED and SQLITE_LIMIT_WORKER_THREADS
    // are in the table with the value 0.
    return 0;
}

std::string asciiLower(std::string text)
{
    // Bytes above 127 pass unchanged, so multi-byte UTF-8 characters stay whole.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

fs::path phraseFile(const fs::path& directory)
{
    const fs::path exact = directory / PhraseFileName;
    // With an error code, a folder that cannot be opened gives an empty listing instead of an
    // exception, and the exact path is returned. symlink_status looks at the link itself, so a
    // dangling link with the exact name still wins over other spellings.
    std::error_code error;
    if (fs::exists(fs::symlink_status(exact, error)))
        return exact;
    // With "kivo.mdb" and "KIVO.MDB" both present, the second is chosen, because capitals come
    // first in byte order.
    std::vector<std::string> matches;
    const std::string wanted = asciiLower(PhraseFileName);
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        const std::string name = utf8(entry.path().filename());
        if (asciiLower(name) == wanted)
            matches.push_back(name);
    }
    if (matches.empty())
        return exact;
    // The directory lists its names in no fixed order; the choice must not depend on it.
    return directory / *std::min_element(matches.begin(), matches.end());
}

void Deleter::operator()(sqlite3* db) const
{
    // The v2 close waits until the last statement of the connection is finalized, so the two kinds
    // of handle may be freed in either order. A Statement still calls its Connection in step(), so
    // it may be used only while that one lives.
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

// `index` counts from 1, as SQLite numbers parameters, while column() counts from 0.
void Statement::bind(int index, const Value& value)
{
    sqlite3_stmt* s = handle.get();
    const int rc = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Text and blobs go in as SQLITE_TRANSIENT, so the engine copies them and `value` may
            // die before step(). An empty string has a non-null data pointer and so is bound as
            // "", not as Null.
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
    // Each row gets a full budget, so a long query may run on as long as no single step works too
    // far.
    connection->startWork();
    const int rc = sqlite3_step(handle.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // failOn() never returns, which is why no value follows.
    connection->failOn(rc, failure);
}

Value Statement::column(int index) const
{
    sqlite3_stmt* s = handle.get();
    // The type is asked before the value is read, since reading it as text can convert it and
    // leave the type undefined.
    switch (sqlite3_column_type(s, index)) {
    case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(s, index)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(s, index));
    case SQLITE_TEXT: {
        // The text is fetched before its size: a file in UTF-16 has it converted to UTF-8 here,
        // and the size then counts the bytes of that form. Passing the size keeps any zero byte
        // inside the text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
        return Value(std::string(text, checkedSize(index)));
    }
    case SQLITE_BLOB: {
        // The engine gives a null pointer for a blob of no bytes; it becomes an empty Blob,
        // distinct from Null.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, index));
        const std::size_t size = checkedSize(index);
        return Value(Value::Blob{bytes ? std::string(bytes, size) : std::string()});
    }
    default:
        return Value();
    }
}

// The engine's own limit is RowLimit, 2 * 65536 + 4096 = 135168 bytes, so longer values than
// allowed can still reach this point. 65536 bytes pass here; 65537 throw TooLongError through
// failOn().
std::size_t Statement::checkedSize(int index) const
{
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle.get(), index));
    if (size > MaxPhraseBytes)
        connection->failOn(SQLITE_TOOBIG, failure);
    return size;
}

std::int64_t Statement::integer(int index) const
{
    // SQLite converts what is not an integer: Null, or text that does not begin with a number,
    // reads as 0.
    return sqlite3_column_int64(handle.get(), index);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(handle.get());
}

void Statement::reset()
{
    // The result repeats the failure of the last step, which step() has already thrown, so it is
    // ignored. A reset alone keeps the bound values; they are cleared separately.
    sqlite3_reset(handle.get());
    sqlite3_clear_bindings(handle.get());
}

// `shown` is copied from `path`, so `path` must stay declared before it.
Connection::Connection(fs::path file, Access access) : path(std::move(file)), shown(path), budget(WorkBudget)
{
    // Left by an earlier connection of this thread: what the gate refuses now is this file's.
    gate::takeRefusal();
    judgePlace(*this);
    const bool journal = waitsBeside(path, "-journal");
    const bool log = !journal && waitsBeside(path, "-wal");
    const bool openHere = (journal || log) && gate::isOpen(path);
    // Recovery rewrites the file and removes or changes what waits beside it, so both the file and
    // its folder must be writable.
    const bool recoverable = mayWrite(folderOf(path)) && mayWrite(path);
    if (journal && !recoverable)
        fail("O banco de dados " + where() +
             " foi deixado gravado pela metade por um programa que parou no meio de uma gravação, e não pode ser "
             "recuperado aqui: a pasta ou o arquivo não pode ser gravado. Abra-o onde ele possa ser gravado.");
    // A log that this process already has open can be read through that connection's files, so it
    // needs no writable folder. A journal gets no such exception above.
    if (log && !openHere && !recoverable)
        fail("O banco de dados " + where() + " foi deixado aberto por outro programa: há alterações dele em \"" +
             utf8(shown.filename()) +
             "-wal\" que ainda não estão no arquivo, e elas não podem ser lidas aqui, onde a pasta ou o arquivo não "
             "pode ser gravado. Feche o banco de dados nesse programa, ou abra-o onde ele possa ser gravado.");
    // Each judging connection ends with its branch, before the file is opened for use below;
    // accept() refuses by throwing, so a refused file never gets that far.
    if (openHere) {
        Connection live(path, shown, Live{});
        accept(live);
    } else if (journal || log) {
        judgeRecovered(journal ? "-journal" : "-wal");
    } else {
        Connection untouched(path, shown, Untouched{});
        accept(untouched);
    }

    open(utf8(path),
         (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW);
    // SQLite opens files lazily: open() can succeed on something that is no database, and the
    // first read of the schema tells.
    if (const int rc = readSchema())
        failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
}

Connection::Connection(fs::path file, fs::path shown, Untouched)
    : path(std::move(file)), shown(std::move(shown)), budget(WorkBudget)
{
    // SQLITE_OPEN_URI is needed because the name is a URI here; the other routes pass a plain
    // path.
    open(untouchedUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW);
}

Connection::Connection(fs::path file, fs::path shown, Live)
    : path(std::move(file)), shown(std::move(shown)), budget(WorkBudget)
{
    open(utf8(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
}

Connection::Connection(fs::path file, fs::path shown, Recovering)
    : path(std::move(file)), shown(std::move(shown)), budget(WorkBudget)
{
    // Writable even though this only serves a judgement, because the engine must write to the copy
    // to recover it.
    open(utf8(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    // The first read recovers the journal or reads the log, and parses no schema; the log is then
    // written into the copy, so that the copy's own bytes are what the engine would read.
    exec("PRAGMA data_version");
    // Where a rollback journal was recovered there is no log, and the call succeeds without doing
    // anything, so one path serves both suffixes.
    if (const int rc = sqlite3_wal_checkpoint_v2(raw(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr))
        failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
}

void Connection::judgeRecovered(const char* suffix)
{
    const std::string recovered = "O banco de dados " + where() +
                                  " foi deixado gravado pela metade por um programa que parou no meio de uma "
                                  "gravação, e recuperá-lo com \"" +
                                  utf8(shown.filename()) + suffix + "\"";
    std::error_code error;
    // Must outlive both connections below, which open its file.
    const PrivateCopy copy(path, suffix, error);
    if (error)
        fail(recovered + " precisa de uma cópia dele, que não pôde ser feita: " + error.message() + ".");
    try {
        // The temporary closes at the end of this statement, so the recovered copy is at rest
        // before it is opened again as untouched.
        Connection(copy.file(), shown, Recovering{});
    } catch (const StoreError& refused) {
        throw StoreError(recovered + " não dá certo:\n", refused, "\nNada foi mudado.");
    }
    // Catches a refusal by the gate that the engine passed over without reporting a failure.
    if (const auto refusal = gate::takeRefusal())
        fail(besideWords(*this, *refusal));
    try {
        Connection untouched(copy.file(), shown, Untouched{});
        accept(untouched);
    } catch (const StoreError& refused) {
        throw StoreError(recovered + " o deixaria assim:\n", refused, "\nNada foi mudado.");
    }
}

void Connection::open(const std::string& name, int flags)
{
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &opened, flags, gate::vfs());
    // SQLite usually hands back a connection even when opening fails. Owning it before the test
    // closes it in that case and lets failOn() read its error words.
    db.reset(opened);
    if (rc != SQLITE_OK)
        failOn(rc, "Não foi possível abrir o banco de dados " + where());
    // message() needs the extended codes to tell SQLITE_READONLY_DIRECTORY from other read-only
    // results.
    sqlite3_extended_result_codes(raw(), 1);
    // Long enough for another program's short write, short enough to tell the user within 2 s.
    sqlite3_busy_timeout(raw(), 1500);
    constexpr std::pair<int, int> Protections[] = {{SQLITE_DBCONFIG_DEFENSIVE, 1},
                                                   {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                                                   {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                                                   {SQLITE_DBCONFIG_ENABLE_VIEW, 0}};
    // A protection that cannot be set stops the opening, rather than leaving the file in use
    // without it.
    for (const auto& [option, on] : Protections) {
        if (const int rc = sqlite3_db_config(raw(), option, on, nullptr))
            fail("Não foi possível proteger o banco de dados " + where() + ": " + message(rc) + ".");
    }
    for (const auto& [limit, value] : Limits)
        sqlite3_limit(raw(), limit, value);
    // The engine keeps `this`, so a Connection must stay at its address; the deleted copy
    // operations ensure that.
    sqlite3_progress_handler(raw(), WorkTick, &Connection::progress, this);
    // Neither pragma reads the schema, so nothing of the file is parsed before it is protected.
    exec("PRAGMA mmap_size = 0; PRAGMA cell_size_check = ON");
}

int Connection::readSchema()
{
    // One budget covers both statements. A negative cache_size counts KiB, so -2048 is 2 MiB
    // whatever the page size.
    startWork();
    // The size the file's header suggests would let the file's check keep every page it reads.
    return sqlite3_exec(raw(), "PRAGMA cache_size = -2048; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                        nullptr);
}

// Compiles only the first statement in `sql`; anything after it is ignored. The length is passed
// along, so the view needs no closing zero. `failure` words later steps, not an error in
// compiling.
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
    // One budget serves all the statements in `sql` together.
    startWork();
    if (const int rc = sqlite3_exec(raw(), sql, nullptr, nullptr, nullptr))
        failOn(rc, "Erro no banco de dados " + where());
}

int Connection::changes() const
{
    return sqlite3_changes(raw());
}

void Connection::startWork()
{
    workLeft = budget;
    // Cleared with each refill, so that a later interrupt from outside is not taken for an
    // overrun.
    overrun = false;
}

Connection::WiderBudget::WiderBudget(Connection& connection, std::int64_t ticks) : connection(connection)
{
    // Takes effect at the next startWork(). A check given 5000 ticks gets 6000 callbacks, about
    // six million steps; the cap keeps the sum within an int.
    connection.budget = static_cast<int>(std::min<std::int64_t>(WorkBudget + ticks, std::numeric_limits<int>::max()));
}

Connection::WiderBudget::~WiderBudget()
{
    // Restores the plain budget, not an earlier wider one, so two of these must not overlap on one
    // connection.
    connection.budget = WorkBudget;
}

int Connection::progress(void* connection)
{
    auto* self = static_cast<Connection*>(connection);
    // With a budget of 1000, the first 999 callbacks let the engine go on and the 1000th stops it.
    // The non-zero answer makes the call fail with SQLITE_INTERRUPT, and `overrun` lets failOn()
    // tell this from sqlite3_interrupt().
    if (--self->workLeft > 0)
        return 0;
    self->overrun = true;
    return 1;
}

std::string Connection::where() const
{
    return '"' + utf8(shown) + '"';
}

std::string Connection::message(int rc) const
{
    // Tested before the mask below, which would lose it: 1544 & 0xff is 8, plain SQLITE_READONLY.
    if (rc == SQLITE_READONLY_DIRECTORY)
        return "a pasta \"" + utf8(folderOf(path)) +
               "\" não pode ser gravada, e o Kivo precisa gravar nela o "
               "diário que protege a gravação";
    // The engine speaks English; the results a person may meet are told in Portuguese.
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
        if (db) {
            if (const auto fault = schemaFault(sqlite3_errmsg(raw())))
                return *fault;
        }
        return "o arquivo está danificado";
    case SQLITE_NOTADB:
        return "o conteúdo não tem o formato do SQLite";
    case SQLITE_BUSY:
        return "o arquivo está em uso por outro programa";
    case SQLITE_LOCKED:
        return "uma tabela está bloqueada por outra operação";
    case SQLITE_READONLY:
        return readOnlyReason();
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
    if (db) {
        if (const auto fault = schemaFault(sqlite3_errmsg(raw())))
            return *fault;
    }
    return "o banco de dados recusou a operação (erro " + std::to_string(rc) + ")";
}

std::string Connection::readOnlyReason() const
{
    // Without a readable header, the general words below serve.
    if (const auto header = readHeader(path); header && !header->writable())
        return "o formato do arquivo é mais novo do que o Kivo sabe gravar (versão de gravação " +
               std::to_string(header->writeVersion) + "), e o Kivo só pode lê-lo";
    return "o arquivo só pode ser lido, não gravado";
}

std::string Connection::details() const
{
    // With no failure on record the engine would still answer with words, "not an error", which
    // must not reach a dialog.
    if (!db || sqlite3_errcode(raw()) == SQLITE_OK)
        return {};
    std::string words = sqlite3_errmsg(raw());
    // On one line, whatever names of the file's own the words hold.
    std::replace(words.begin(), words.end(), '\n', ' ');
    return words;
}

void Connection::fail(const std::string& text, std::string details) const
{
    throw StoreError(text, std::move(details), shown);
}

void Connection::failOn(int rc, const std::string& what) const
{
    // Asked first, because the engine's result shows only that a file operation failed, not that
    // the gate refused it. Taking the refusal also keeps it from being blamed on a later failure.
    if (const auto refusal = gate::takeRefusal())
        fail(besideWords(*this, *refusal));
    switch (rc & 0xff) {
    case SQLITE_BUSY:
        fail("O banco de dados " + where() + " está em uso por outro programa.");
    case SQLITE_INTERRUPT:
        // Only a spent budget becomes a WorkError; an interrupt from outside goes on to the plain
        // StoreError at the end.
        if (overrun)
            throw WorkError(what + ": a operação ia longe demais e foi interrompida, sem gravar nada.", {}, shown);
        break;
    case SQLITE_TOOBIG:
        // TooLongError is also a RowError, so a handler for RowError catches this case and the
        // next.
        throw TooLongError(what + ": " + message(rc) + ".", {}, shown);
    case SQLITE_CORRUPT:
        throw RowError(what + ": " + message(rc) + ".", details(), shown);
    }
    fail(what + ": " + message(rc) + ".", details());
}

Transaction::Transaction(Connection& connection, Check check) : connection(connection)
{
    // The lock comes before the check, so no other program can change the file between the check
    // and the writing. If this throws, no transaction has begun and there is nothing to roll back.
    connection.exec("BEGIN IMMEDIATE");
    if (check == Check::Done)
        return;
    // A constructor that throws gets no destructor call, so both handlers must roll back
    // themselves or the lock would stay held.
    try {
        if (const auto damage = findDamage(connection))
            throw StoreError({}, *damage, "\nNada foi gravado nele.");
    } catch (const WorkError& error) {
        rollback();
        // Built again as a WorkError, so that callers can still tell too much work from damage.
        throw WorkError("A gravação no banco de dados " + connection.where() +
                            " foi interrompida por dar trabalho demais, e nada foi gravado.\n",
                        error);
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
    // Set only after COMMIT succeeds; when it throws, the destructor still rolls back.
    done = true;
}

} // namespace kivo::store
