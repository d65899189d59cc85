#include "Connection.h"

#include "Acceptance.h"
#include "Files.h"
#include "Gate.h"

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
    std::string line = "\n";
    line.append(DetailsLine).append(engine);
    return line;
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
constexpr std::pair<const char*, const char*> PhraseTables[] = {{"Pergs", "Perg"}, {"Resps", "Resp"}};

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

fs::path folderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Where a finding of the file's check is a record that breaks a rule of the file's own, the table
// and the rule, in words; nothing for any other finding.
std::optional<std::string> brokenRule(const std::string& finding)
{
    constexpr std::string_view Check = "CHECK constraint failed in ";
    constexpr std::string_view Null = "NULL value in ";
    if (finding.starts_with(Check))
        return "na tabela " + finding.substr(Check.size()) + " (uma regra CHECK)";
    if (finding.starts_with(Null)) {
        const std::string column = finding.substr(Null.size());
        const auto dot = column.find('.');
        if (dot == std::string::npos)
            return std::nullopt;
        return "na tabela " + column.substr(0, dot) + ", um valor vazio (Null) no campo " + column.substr(dot + 1) +
               ", que o arquivo diz NOT NULL";
    }
    return std::nullopt;
}

// What a file beside the database would have made the engine do, which the gate kept it from.
std::string besideWords(const Connection& connection, const gate::Refusal& refusal)
{
    using Kind = gate::Refusal::Kind;
    const std::string beside = "Ao lado do banco de dados " + connection.where() + " há \"" +
                               utf8(pathFromUtf8(refusal.file).filename()) + "\"";
    const std::string refused = " O Kivo não abre o banco de dados assim, e nada foi mudado.";
    switch (refusal.kind) {
    case Kind::SuperJournal:
        return "Ao lado do banco de dados " + connection.where() +
               " há um diário de gravação que, ao ser recuperado, manda apagar o arquivo \"" + refusal.file + "\"." +
               refused;
    case Kind::Linked:
        return beside +
               ", que é também outro arquivo, com outro nome (um link físico): gravar nele mudaria esse "
               "outro arquivo." +
               refused;
    case Kind::NotRegular:
        return beside + ", que não é um arquivo comum: o Kivo não abre o banco de dados assim.";
    case Kind::Foreign:
        break;
    }
    return "O SQLite pediu o arquivo \"" + refusal.file + "\", que não é do banco de dados " + connection.where() +
           "." + refused;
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
        {"orphan index", "o índice {object} diz ser a chave de uma tabela que não tem essa chave", 0},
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

Connection::Connection(fs::path file, Access access) : path(std::move(file)), shown(path), budget(WorkBudget)
{
    // Left by an earlier connection of this thread: what the gate refuses now is this file's.
    gate::takeRefusal();
    judgePlace();
    const bool journal = waitsBeside(path, "-journal");
    const bool log = !journal && waitsBeside(path, "-wal");
    const bool openHere = (journal || log) && gate::isOpen(path);
    const bool recoverable = mayWrite(folderOf(path)) && mayWrite(path);
    if (journal && !recoverable)
        fail("O banco de dados " + where() +
             " foi deixado gravado pela metade por um programa que parou no meio de uma gravação, e não pode ser "
             "recuperado aqui: a pasta ou o arquivo não pode ser gravado. Abra-o onde ele possa ser gravado.");
    if (log && !openHere && !recoverable)
        fail("O banco de dados " + where() + " foi deixado aberto por outro programa: há alterações dele em \"" +
             utf8(shown.filename()) +
             "-wal\" que ainda não estão no arquivo, e elas não podem ser lidas aqui, onde a pasta ou o arquivo não "
             "pode ser gravado. Feche o banco de dados nesse programa, ou abra-o onde ele possa ser gravado.");
    if (openHere)
        Connection(path, shown, Live{}).accept();
    else if (journal || log)
        judgeRecovered(journal ? "-journal" : "-wal");
    else
        Connection(path, shown, Untouched{}).accept();

    open(utf8(path),
         (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW);
    if (const int rc = readSchema())
        failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
}

Connection::Connection(fs::path file, fs::path shown, Untouched)
    : path(std::move(file)), shown(std::move(shown)), budget(WorkBudget)
{
    open(uriOf(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW);
}

Connection::Connection(fs::path file, fs::path shown, Live)
    : path(std::move(file)), shown(std::move(shown)), budget(WorkBudget)
{
    open(utf8(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
}

Connection::Connection(fs::path file, fs::path shown, Recovering)
    : path(std::move(file)), shown(std::move(shown)), budget(WorkBudget)
{
    open(utf8(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    // The first read recovers the journal or reads the log, and parses no schema; the log is then
    // written into the copy, so that the copy's own bytes are what the engine would read.
    exec("PRAGMA data_version");
    if (const int rc = sqlite3_wal_checkpoint_v2(raw(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr))
        failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
}

void Connection::judgePlace()
{
    std::error_code error;
    const fs::file_status link = fs::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        fail("A pasta \"" + utf8(folderOf(path)) + "\" do banco de dados " + where() +
             " não pode ser aberta: o sistema não dá permissão para entrar nela.");
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(link) || !fs::exists(status))
        fail("O banco de dados " + where() + " não foi encontrado.");
    if (!fs::is_regular_file(status))
        fail("O banco de dados " + where() +
             " não é um arquivo comum (é uma pasta, um dispositivo ou outra coisa): não é um banco de dados.");
    // Through a link the engine would keep its journal beside another file, in another folder.
    if (fs::is_symlink(link))
        fail("O banco de dados " + where() + " é um atalho (link simbólico) para \"" +
             utf8(fs::read_symlink(path, error)) +
             "\", e o Kivo só abre o próprio arquivo. Ponha o arquivo em si no lugar do atalho.");
    // An empty file would pass for an empty database and be written to; it is not the database.
    if (fs::file_size(path, error) == 0 && !error)
        fail("O arquivo " + where() + " está vazio: não é um banco de dados.");
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path beside = path;
        beside += suffix;
        if (const auto fault = gate::sideFileFault(beside))
            fail(besideWords(*this, {*fault, utf8(beside)}));
    }
}

void Connection::judgeRecovered(const char* suffix)
{
    const std::string recovered = "O banco de dados " + where() +
                                  " foi deixado gravado pela metade por um programa que parou no meio de uma "
                                  "gravação, e recuperá-lo com \"" +
                                  utf8(shown.filename()) + suffix + "\"";
    std::error_code error;
    const PrivateCopy copy(path, suffix, error);
    if (error)
        fail(recovered + " precisa de uma cópia dele, que não pôde ser feita: " + error.message() + ".");
    try {
        Connection(copy.file(), shown, Recovering{});
    } catch (const StoreError& refused) {
        throw StoreError(recovered + " não dá certo:\n" + refused.what() + "\nNada foi mudado.");
    }
    if (const auto refusal = gate::takeRefusal())
        fail(besideWords(*this, *refusal));
    try {
        Connection(copy.file(), shown, Untouched{}).accept();
    } catch (const StoreError& refused) {
        throw StoreError(recovered + " o deixaria assim:\n" + refused.what() + "\nNada foi mudado.");
    }
}

void Connection::open(const std::string& name, int flags)
{
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &opened, flags, gate::vfs());
    db.reset(opened);
    if (rc != SQLITE_OK)
        failOn(rc, "Não foi possível abrir o banco de dados " + where());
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

int Connection::readSchema()
{
    startWork();
    // The size the file's header suggests would let the file's check keep every page it reads.
    return sqlite3_exec(raw(), "PRAGMA cache_size = -2048; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                        nullptr);
}

void Connection::accept()
{
    if (const auto header = readHeader(path); header && !header->readable())
        fail("O banco de dados " + where() + " tem um formato mais novo do que o Kivo lê (formato do esquema " +
             std::to_string(header->schemaFormat) + ", versão de leitura " + std::to_string(header->readVersion) +
             "). Abra-o no programa que o gravou.");
    if (const auto size = schemaSize(path); size && size->tooLarge())
        fail("O banco de dados " + where() + " tem um esquema grande demais para um arquivo de frases: mais de " +
             std::to_string(MaxSchemaEntries) + " tabelas, índices, visões e gatilhos, ou mais de " +
             std::to_string(MaxSchemaBytes / 1024) + " KiB de definições. O Kivo não o lê.");
    if (const int rc = readSchema()) {
        if (const auto fault = schemaFault(sqlite3_errmsg(raw())))
            fail("O Kivo não lê o banco de dados " + where() + ": " + *fault + "." + details());
        failOn(rc, "O arquivo " + where() + " não é um banco de dados válido");
    }
    acceptTables();
}

void Connection::acceptTables()
{
    for (const char* table : Tables)
        ordinaryTable(table);
    for (const auto& [table, column] : PhraseTables) {
        acceptPhraseColumns(table, column);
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

void Connection::acceptPhraseColumns(const std::string& table, const std::string& column)
{
    const std::string named = "A tabela " + table + " do banco de dados " + where();
    Statement columns = prepare("SELECT name, type, pk, (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) "
                                "FROM pragma_table_info(?1)");
    columns.bind(1, Value(table));
    while (columns.step()) {
        const std::string name = asciiLower(columns.column(0).toText().value_or(std::string()));
        // The program finds every record by its rowid, which a column of one of these names hides.
        if (name == "rowid" || name == "oid" || name == "_rowid_")
            fail(named + " tem uma coluna chamada \"" + columns.column(0).toText().value_or(std::string()) +
                 "\", que esconde o número de cada registro (rowid) com que o Kivo os percorre. O Kivo não a lê.");
        // A column that is the table's rowid holds whole numbers only, never a phrase.
        if (name == asciiLower(column) && columns.integer(2) == 1 && columns.integer(3) == 1 &&
            asciiLower(columns.column(1).toText().value_or(std::string())) == "integer")
            fail(named + " tem a coluna " + column +
                 " como chave da tabela (INTEGER PRIMARY KEY), que só guarda números inteiros, nunca uma frase. O "
                 "Kivo não a lê.");
    }
}

std::string Connection::ordinaryTable(const std::string& table)
{
    // Read from the schema by name alone: what the engine would work out for every other entry of
    // a crafted schema could take it minutes.
    std::string actual;
    std::string kind;
    {
        Statement find = prepare("SELECT name, type, rootpage FROM sqlite_master "
                                 "WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE");
        find.bind(1, Value(table));
        if (find.step()) {
            actual = find.column(0).toText().value_or(std::string());
            kind = find.column(1).toText().value_or(std::string());
            // A virtual table keeps no pages of its own, however its definition is spelled.
            if (kind == "table" && find.integer(2) == 0)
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
    // Only a table without rowid has no rowid to read, whatever its schema's entries say; the name
    // is the schema's own, one of the fixed tables' in another case.
    sqlite3_stmt* probe = nullptr;
    const std::string rowid = "SELECT rowid FROM \"" + actual + "\" LIMIT 0";
    startWork();
    const int rc = sqlite3_prepare_v2(raw(), rowid.c_str(), -1, &probe, nullptr);
    const std::unique_ptr<sqlite3_stmt, Deleter> owned(probe);
    if (rc != SQLITE_OK) {
        if (std::string_view(sqlite3_errmsg(raw())).starts_with("no such column"))
            fail(named + " é uma tabela sem rowid (WITHOUT ROWID), que o Kivo não lê.");
        failOn(rc, named + " não pode ser lida");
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
    // Findings that are records breaking the file's own rules, which are whole records, not damage.
    std::string rules;
    bool damaged = false;
    try {
        while (check.step()) {
            const std::string line = check.column(0).toText().value_or(std::string());
            if (line == "ok")
                continue;
            found += (found.empty() ? "" : "; ") + line;
            if (const auto broken = brokenRule(line))
                rules += (rules.empty() ? "" : ", ") + *broken;
            else
                damaged = true;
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
    if (!damaged && stopped.empty())
        return "O banco de dados " + where() + " tem registros que ferem uma regra do próprio arquivo: " + rules +
               ". Corrija-os no programa que fez o arquivo." + detailsLine(found);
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
    return '"' + utf8(shown) + '"';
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
    if (const auto header = readHeader(path); header && !header->writable())
        return "o formato do arquivo é mais novo do que o Kivo sabe gravar (versão de gravação " +
               std::to_string(header->writeVersion) + "), e o Kivo só pode lê-lo";
    return "o arquivo só pode ser lido, não gravado";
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
    if (const auto refusal = gate::takeRefusal())
        fail(besideWords(*this, *refusal));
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

Transaction::Transaction(Connection& connection, Check check) : connection(connection)
{
    connection.exec("BEGIN IMMEDIATE");
    if (check == Check::Done)
        return;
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
