#include "Connection.h"

#include "Files.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <limits>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kivo::store {

namespace fs = std::filesystem;

namespace {

// The engine's English on a line of its own, for the details the messages keep apart.
std::string detailsLine(std::string engine)
{
    std::replace(engine.begin(), engine.end(), '\n', ' ');
    return "\n" + std::string(DetailsLine) + engine;
}

const std::string PhraseFileName = "Kivo.mdb";

// The engine calls back every WorkTick steps of its virtual machine. Reading or writing a record
// takes a few dozen, so a statement still at work after a million is running away; the file's own
// check grows with the file and gets a tick more for each of its pages (findDamage).
constexpr int WorkTick = 1000;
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

int limitOf(int limit)
{
    for (const auto& [which, value] : Limits) {
        if (which == limit)
            return value;
    }
    return 0;
}

// The tables that make a phrase file, and those of them that hold phrases.
constexpr std::array<const char*, 3> Tables = {"Pergs", "Resps", "Config"};
constexpr std::array<const char*, 2> PhraseTables = {"Pergs", "Resps"};

// The size of a schema, counted from the file's pages.
struct SchemaSize {
    std::int64_t entries = 0;
    std::int64_t bytes = 0;
    bool tooLarge() const { return entries > MaxSchemaEntries || bytes > MaxSchemaBytes; }
};

// The schema's tree of pages that lead to its records; a schema within bounds spans far fewer.
constexpr std::size_t MaxSchemaPages = 4096;

// Counts the records of the schema, the tree rooted in the file's first page, and the bytes of
// their contents, from the file's own bytes and before the engine parses any of it; it stops as
// soon as the count is past a bound. Nothing when the pages are not such a tree: the engine then
// tells what is wrong with the file.
std::optional<SchemaSize> schemaSize(const fs::path& file)
{
    // The format's name, its closing zero byte included, opens every database file.
    static constexpr char Magic[] = "SQLite format 3";
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 100> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()) ||
        !std::equal(std::begin(Magic), std::end(Magic), header.begin(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
        return std::nullopt;
    std::uint32_t pageSize = header[16] << 8 | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    std::error_code error;
    const auto fileSize = fs::file_size(file, error);
    if (error || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return std::nullopt;
    const std::uintmax_t pages = fileSize / pageSize;

    std::vector<unsigned char> page(pageSize);
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(page[at] << 8 | page[at + 1]); };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(page[at]) << 24 | static_cast<std::uint32_t>(page[at + 1]) << 16 |
               static_cast<std::uint32_t>(page[at + 2]) << 8 | page[at + 3];
    };
    SchemaSize size;
    std::vector<std::uint32_t> toRead{1};
    std::unordered_set<std::uint32_t> read;
    while (!toRead.empty()) {
        const std::uint32_t number = toRead.back();
        toRead.pop_back();
        if (number == 0 || number > pages || !read.insert(number).second)
            return std::nullopt;
        if (read.size() > MaxSchemaPages) {
            size.entries = MaxSchemaEntries + 1;
            return size;
        }
        if (!in.seekg(static_cast<std::streamoff>(number - 1) * pageSize) ||
            !in.read(reinterpret_cast<char*>(page.data()), pageSize))
            return std::nullopt;
        const std::size_t at = number == 1 ? 100 : 0;
        const unsigned char kind = page[at];
        const bool leaf = kind == 0x0d;
        if (!leaf && kind != 0x05)
            return std::nullopt;
        const std::uint32_t cells = u16(at + 3);
        const std::size_t pointers = at + (leaf ? 8 : 12);
        if (pointers + 2 * std::size_t{cells} > pageSize)
            return std::nullopt;
        if (!leaf)
            toRead.push_back(u32(at + 8));
        for (std::uint32_t cell = 0; cell < cells; ++cell) {
            const std::size_t offset = u16(pointers + 2 * std::size_t{cell});
            if (offset + 4 > pageSize)
                return std::nullopt;
            if (!leaf) {
                toRead.push_back(u32(offset));
                continue;
            }
            // The cell opens with its content's size, a varint of up to nine bytes.
            std::uint64_t bytes = 0;
            for (std::size_t i = 0; i < 9; ++i) {
                if (offset + i >= pageSize)
                    return std::nullopt;
                const unsigned char b = page[offset + i];
                bytes = i == 8 ? (bytes << 8 | b) : (bytes << 7 | (b & 0x7f));
                if (i < 8 && (b & 0x80) == 0)
                    break;
            }
            size.bytes += static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, MaxSchemaBytes + 1));
        }
        if (leaf)
            size.entries += cells;
        if (size.tooLarge())
            return size;
    }
    return size;
}

std::string uriOf(const fs::path& file)
{
    // Every byte but the plainest is escaped, so that no name can add a parameter of its own.
    static constexpr char Hex[] = "0123456789abcdef";
    std::string uri = "file:";
    // A drive's name comes after a slash, as the engine reads a Windows path in a URI.
    if (file.has_root_name())
        uri += '/';
    for (const unsigned char c : utf8(file.generic_string<char8_t>())) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 0xf];
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// The file beside the database that a writer's unfinished transaction leaves: the journal that
// rolls it back, or the write-ahead log that holds it.
bool waitsBeside(const fs::path& file, const char* suffix)
{
    fs::path name = file;
    name += suffix;
    std::error_code error;
    // Only an ordinary file is read: opening a FIFO would wait for a writer.
    if (!fs::is_regular_file(name, error))
        return false;
    std::ifstream beside(name, std::ios::binary);
    char first = 0;
    // A journal that starts with zeros is one that a writer has finished with.
    return beside.get(first) && first != 0;
}

fs::path folderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// What an engine message on a schema it could not take says, in Portuguese: the limit passed or
// the thing missing, by name. Nothing for any other message.
std::optional<std::string> schemaFault(const std::string& engine)
{
    std::string object;
    std::string reason = engine;
    const std::string malformed = "malformed database schema (";
    if (engine.starts_with(malformed)) {
        const auto close = engine.find(") - ", malformed.size());
        if (close == std::string::npos)
            return std::nullopt;
        object = engine.substr(malformed.size(), close - malformed.size());
        reason = engine.substr(close + 4);
    }
    // {object} is the schema's entry, {in} the words that place a fault in it, {name} what the
    // engine names after its words, {limit} the limit passed.
    struct Told {
        std::string_view engine;
        std::string_view words;
        int limit;
    };
    static constexpr Told Faults[] = {
        {"too many columns on ", "a tabela {object} passa do limite de {limit} colunas por tabela",
         SQLITE_LIMIT_COLUMN},
        {"Expression tree is too large", "uma expressão{in} passa do limite de {limit} níveis",
         SQLITE_LIMIT_EXPR_DEPTH},
        {"too many arguments on function ", "a função {name}{in} passa do limite de {limit} argumentos",
         SQLITE_LIMIT_FUNCTION_ARG},
        {"too many terms in compound SELECT", "uma consulta{in} passa do limite de {limit} SELECTs compostos",
         SQLITE_LIMIT_COMPOUND_SELECT},
        {"string or blob too big", "a definição de {object} passa do limite de {limit} bytes", SQLITE_LIMIT_SQL_LENGTH},
        {"no such collation sequence: ", "falta a ordenação (collation) {name}{in}, que o arquivo usa e o Kivo não tem",
         0},
        {"no such function: ", "falta a função {name}{in}, que o arquivo usa e o Kivo não tem", 0},
        {"unknown function: ", "falta a função {name}{in}, que o arquivo usa e o Kivo não tem", 0},
        {"unsafe use of ", "a função {name}{in} não pode rodar num arquivo de fora", 0},
    };
    for (const Told& fault : Faults) {
        if (!reason.starts_with(fault.engine))
            continue;
        std::string words(fault.words);
        if (object.empty() && words.find("{object}") != std::string::npos)
            return std::nullopt;
        const std::pair<std::string, std::string> fills[] = {
            {"{object}", object},
            {"{in}", object.empty() ? std::string() : " em " + object},
            {"{name}", reason.substr(fault.engine.size())},
            {"{limit}", std::to_string(limitOf(fault.limit))},
        };
        for (const auto& [mark, fill] : fills) {
            if (const auto at = words.find(mark); at != std::string::npos)
                words.replace(at, mark.size(), fill);
        }
        return words;
    }
    return std::nullopt;
}

} // namespace

std::string asciiLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

fs::path phraseFile(const fs::path& directory)
{
    const fs::path exact = directory / PhraseFileName;
    std::error_code error;
    if (fs::exists(fs::symlink_status(exact, error)))
        return exact;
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
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(fs::symlink_status(path, error)) || !fs::exists(status))
        fail("O banco de dados " + where() + " não foi encontrado.");
    if (!fs::is_regular_file(status))
        fail("O banco de dados " + where() +
             " não é um arquivo comum (é uma pasta, um dispositivo ou outra coisa): não é um banco de dados.");
    // An empty file would pass for an empty database and be written to; it is not the database.
    if (fs::file_size(path, error) == 0 && !error)
        fail("O arquivo " + where() + " está vazio: não é um banco de dados.");
    // The engine opens these beside the file as it finds them, and a FIFO would hold it for ever.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path beside = path;
        beside += suffix;
        const fs::file_status kind = fs::symlink_status(beside, error);
        if (fs::exists(kind) && !fs::is_regular_file(kind))
            fail("Ao lado do banco de dados " + where() + " há \"" + utf8(beside.filename()) +
                 "\", que não é um arquivo comum: o Kivo não abre o banco de dados assim.");
    }
    const bool journal = waitsBeside(path, "-journal");
    if (journal && (!mayWrite(folderOf(path)) || !mayWrite(path)))
        fail("O banco de dados " + where() +
             " foi deixado gravado pela metade por um programa que parou no meio de uma gravação, e não pode ser "
             "recuperado aqui: a pasta ou o arquivo não pode ser gravado. Abra-o onde ele possa ser gravado.");
    const bool judged = Connection(path, Untouched{}).accept(journal || waitsBeside(path, "-wal"));

    open(utf8(path),
         (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW);
    // Reading the schema is what tells a database from any other file.
    startWork();
    if (const int rc = sqlite3_exec(raw(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr))
        failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
    // What could not be judged before the recovery is judged now that it is done.
    if (!judged)
        acceptTables();
}

Connection::Connection(fs::path file, Untouched) : path(std::move(file)), budget(WorkBudget)
{
    open(uriOf(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW);
}

void Connection::open(const std::string& name, int flags)
{
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &opened, flags, nullptr);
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
}

bool Connection::accept(bool recoveryPending)
{
    if (const auto size = schemaSize(path); size && size->tooLarge())
        fail("O banco de dados " + where() + " tem um esquema grande demais para um arquivo de frases: mais de " +
             std::to_string(MaxSchemaEntries) + " tabelas, índices, visões e gatilhos, ou mais de " +
             std::to_string(MaxSchemaBytes / 1024) + " KiB de definições. O Kivo não o lê.");
    startWork();
    if (const int rc = sqlite3_exec(raw(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)) {
        const auto fault = schemaFault(sqlite3_errmsg(raw()));
        if (fault)
            fail("O Kivo não lê o banco de dados " + where() + ": " + *fault + "." + details());
        // Pages that look damaged may be whole once the waiting transaction is recovered.
        if (recoveryPending && (rc & 0xff) == SQLITE_CORRUPT)
            return false;
        failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
    }
    try {
        acceptTables();
    } catch (const RowError&) {
        if (!recoveryPending)
            throw;
        return false;
    }
    return true;
}

void Connection::acceptTables()
{
    for (const char* table : Tables)
        ordinaryTable(table);
    for (const char* table : PhraseTables) {
        // A computed column or index would make every read or write of a phrase run what the
        // file says.
        Statement generated = prepare("SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden IN (2, 3)");
        generated.bind(1, Value(std::string(table)));
        bool computed = generated.step() && generated.integer(0) != 0;
        Statement indexes = prepare("SELECT name, partial FROM pragma_index_list(?1)");
        indexes.bind(1, Value(std::string(table)));
        Statement expressions = prepare("SELECT count(*) FROM pragma_index_xinfo(?1) WHERE cid = -2");
        while (!computed && indexes.step()) {
            expressions.bind(1, indexes.column(0));
            computed = indexes.integer(1) != 0 || (expressions.step() && expressions.integer(0) != 0);
            expressions.reset();
        }
        if (computed)
            fail("A tabela " + std::string(table) + " do banco de dados " + where() +
                 " não é uma tabela de frases comum: tem uma coluna gerada ou um índice parcial ou sobre uma "
                 "expressão, que fariam o Kivo calcular o que o arquivo manda. O Kivo não a lê.");
    }
}

std::string Connection::ordinaryTable(const std::string& table)
{
    // Read from the schema by name alone: what the engine would work out for every other entry of
    // a crafted schema could take it minutes.
    std::string actual;
    std::string kind;
    {
        Statement find = prepare("SELECT name, type, sql FROM sqlite_master "
                                 "WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE");
        find.bind(1, Value(table));
        if (find.step()) {
            actual = find.column(0).toText().value_or(std::string());
            kind = find.column(1).toText().value_or(std::string());
            if (asciiLower(find.column(2).toText().value_or(std::string())).starts_with("create virtual"))
                kind = "virtual";
        }
    }
    const std::string named = "A tabela " + table + " do banco de dados " + where();
    if (actual.empty())
        fail("A tabela " + table + " não existe no banco de dados " + where() + ".");
    if (kind == "view")
        fail(named + " é uma visão (view), não uma tabela comum: o Kivo não a lê.");
    if (kind != "table")
        fail(named + " é uma tabela virtual, não uma tabela comum: o Kivo não a lê.");
    // Without rowid, the table itself is its primary key's index, which the schema does not list.
    Statement keys = prepare("SELECT name FROM pragma_index_list(?1) WHERE origin = 'pk'");
    keys.bind(1, Value(actual));
    if (keys.step()) {
        Statement listed = prepare("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?1");
        listed.bind(1, keys.column(0));
        if (listed.step() && listed.integer(0) == 0)
            fail(named + " é uma tabela sem rowid (WITHOUT ROWID), que o Kivo não lê.");
    }
    return actual;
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
    std::string stopped;
    try {
        while (check.step()) {
            const std::string line = check.column(0).toText().value_or(std::string());
            if (line != "ok")
                found += (found.empty() ? "" : "; ") + line;
        }
    } catch (const TooLongError&) {
        // The check computes the file's own rules of its rows; one that builds a value past the
        // limit is work the check refuses, not damage.
        throw WorkError("A verificação do banco de dados " + where() +
                        " foi interrompida por dar trabalho demais: uma regra (CHECK) do próprio arquivo monta "
                        "valores além do limite de " +
                        std::to_string(RowLimit) + " bytes.");
    } catch (const RowError&) {
        // Damage bad enough to stop the check itself.
        stopped = ": a própria verificação não chegou ao fim";
        found = sqlite3_errmsg(raw());
    }
    if (found.empty() && stopped.empty())
        return std::nullopt;
    // The findings are the engine's own, in English, line by line.
    return "O banco de dados " + where() + " está danificado" + stopped + "." + detailsLine(found);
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
    if (db) {
        if (const auto fault = schemaFault(sqlite3_errmsg(raw())))
            return *fault;
    }
    return "o banco de dados recusou a operação (erro " + std::to_string(rc) + ")";
}

std::string Connection::details() const
{
    if (!db || sqlite3_errcode(raw()) == SQLITE_OK)
        return {};
    return detailsLine(sqlite3_errmsg(raw()));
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
            throw WorkError(what + ": a operação ia longe demais e foi interrompida, sem gravar nada.");
        break;
    case SQLITE_TOOBIG:
        throw TooLongError(what + ": " + message(rc) + ".");
    case SQLITE_CORRUPT:
        throw RowError(what + ": " + message(rc) + "." + details());
    }
    fail(what + ": " + message(rc) + "." + details());
}

Transaction::Transaction(Connection& connection) : connection(connection)
{
    connection.exec("BEGIN IMMEDIATE");
    try {
        if (const auto damage = connection.findDamage())
            connection.fail(*damage + "\nNada foi gravado nele.");
    } catch (const WorkError& error) {
        rollback();
        throw WorkError("A gravação no banco de dados " + connection.where() +
                        " foi interrompida por dar trabalho demais, e nada foi gravado.\n" + error.what());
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
