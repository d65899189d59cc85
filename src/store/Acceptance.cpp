#include "Acceptance.h"

#include "Files.h"
#include "Gate.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kivo::store {

namespace fs = std::filesystem;

namespace {

// The format's name, its closing zero byte included, opens every database file.
constexpr char Magic[] = "SQLite format 3";

std::optional<std::array<unsigned char, 100>> headerBytes(std::ifstream& in)
{
    std::array<unsigned char, 100> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()) ||
        !std::equal(std::begin(Magic), std::end(Magic), header.begin(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
        return std::nullopt;
    return header;
}

FileHeader fieldsOf(const std::array<unsigned char, 100>& header)
{
    FileHeader fields;
    fields.pageSize = header[16] << 8 | header[17];
    if (fields.pageSize == 1)
        fields.pageSize = 65536;
    fields.writeVersion = header[18];
    fields.readVersion = header[19];
    fields.schemaFormat = static_cast<std::uint32_t>(header[44]) << 24 | static_cast<std::uint32_t>(header[45]) << 16 |
                          static_cast<std::uint32_t>(header[46]) << 8 | header[47];
    return fields;
}

} // namespace

std::optional<FileHeader> readHeader(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const auto header = headerBytes(in);
    if (!header)
        return std::nullopt;
    return fieldsOf(*header);
}

namespace {

// The schema's tree of pages that lead to its records; a schema within bounds spans far fewer.
constexpr std::size_t MaxSchemaPages = 4096;

} // namespace

std::optional<SchemaSize> schemaSize(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const auto header = headerBytes(in);
    if (!header)
        return std::nullopt;
    const std::uint32_t pageSize = fieldsOf(*header).pageSize;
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

PrivateCopy::PrivateCopy(const fs::path& file, const char* suffix, std::error_code& error)
    : folder(makePrivateFolder(error))
{
    if (error)
        return;
    copy = folder / file.filename();
    fs::path beside = file;
    beside += suffix;
    fs::path besideCopy = copy;
    besideCopy += suffix;
    if (fs::copy_file(file, copy, error))
        fs::copy_file(beside, besideCopy, error);
}

PrivateCopy::~PrivateCopy()
{
    std::error_code error;
    if (!folder.empty())
        fs::remove_all(folder, error);
}

void judgePlace(const Connection& connection)
{
    const fs::path& path = connection.file();
    std::error_code error;
    const fs::file_status link = fs::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        connection.fail("A pasta \"" + utf8(folderOf(path)) + "\" do banco de dados " + connection.where() +
                        " não pode ser aberta: o sistema não dá permissão para entrar nela.");
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(link) || !fs::exists(status))
        connection.fail("O banco de dados " + connection.where() + " não foi encontrado.");
    if (!fs::is_regular_file(status))
        connection.fail(
            "O banco de dados " + connection.where() +
            " não é um arquivo comum (é uma pasta, um dispositivo ou outra coisa): não é um banco de dados.");
    // Through a link the engine would keep its journal beside another file, in another folder.
    if (fs::is_symlink(link))
        connection.fail("O banco de dados " + connection.where() + " é um atalho (link simbólico) para \"" +
                        utf8(fs::read_symlink(path, error)) +
                        "\", e o Kivo só abre o próprio arquivo. Ponha o arquivo em si no lugar do atalho.");
    // An empty file would pass for an empty database and be written to; it is not the database.
    if (fs::file_size(path, error) == 0 && !error)
        connection.fail("O arquivo " + connection.where() + " está vazio: não é um banco de dados.");
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path beside = path;
        beside += suffix;
        if (const auto fault = gate::sideFileFault(beside))
            connection.fail(besideWords(connection, {*fault, utf8(beside)}));
    }
}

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

std::string untouchedUri(const fs::path& file)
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

namespace {

// An engine message on a schema: the entry it names, if any, and what it says of it.
struct SchemaMessage {
    std::string object;
    std::string reason;
};

std::optional<SchemaMessage> partsOf(const std::string& engine)
{
    const std::string malformed = "malformed database schema (";
    if (!engine.starts_with(malformed))
        return SchemaMessage{{}, engine};
    const auto close = engine.find(") - ", malformed.size());
    if (close == std::string::npos)
        return std::nullopt;
    return SchemaMessage{engine.substr(malformed.size(), close - malformed.size()), engine.substr(close + 4)};
}

// `words` with each mark in it replaced by its fill.
std::string filled(std::string words, const std::vector<std::pair<std::string, std::string>>& fills)
{
    for (const auto& [mark, fill] : fills) {
        if (const auto at = words.find(mark); at != std::string::npos)
            words.replace(at, mark.size(), fill);
    }
    return words;
}

} // namespace

std::optional<std::string> schemaFault(const std::string& engine)
{
    const auto parts = partsOf(engine);
    if (!parts)
        return std::nullopt;
    const auto& [object, reason] = *parts;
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
        if (object.empty() && fault.words.find("{object}") != std::string_view::npos)
            return std::nullopt;
        const std::vector<std::pair<std::string, std::string>> fills = {
            {"{object}", object},
            {"{in}", object.empty() ? std::string() : " em " + object},
            {"{name}", reason.substr(fault.engine.size())},
            {"{limit}", std::to_string(engineLimit(fault.limit))},
        };
        return filled(std::string(fault.words), fills);
    }
    return std::nullopt;
}

namespace {

// The tables that make a phrase file.
constexpr std::array<const char*, 3> Tables = {"Pergs", "Resps", "Config"};

// What the file's own bytes tell before the engine parses anything: a format this program reads,
// and a schema small enough to parse.
void acceptBounds(const Connection& view)
{
    if (const auto header = readHeader(view.file()); header && !header->readable())
        view.fail("O banco de dados " + view.where() +
                  " tem um formato mais novo do que o Kivo lê (formato do esquema " +
                  std::to_string(header->schemaFormat) + ", versão de leitura " + std::to_string(header->readVersion) +
                  "). Abra-o no programa que o gravou.");
    if (const auto size = schemaSize(view.file()); size && size->tooLarge())
        view.fail("O banco de dados " + view.where() +
                  " tem um esquema grande demais para um arquivo de frases: mais de " +
                  std::to_string(MaxSchemaEntries) + " tabelas, índices, visões e gatilhos, ou mais de " +
                  std::to_string(MaxSchemaBytes / 1024) + " KiB de definições. O Kivo não o lê.");
}

// The phrase table `table` has no column that hides its rowid, nor one that is its rowid.
void acceptPhraseColumns(Connection& view, const std::string& table, const std::string& column)
{
    const std::string named = "A tabela " + table + " do banco de dados " + view.where();
    Statement columns = view.prepare("SELECT name, type, pk, (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) "
                                     "FROM pragma_table_info(?1)");
    columns.bind(1, Value(table));
    while (columns.step()) {
        const std::string name = asciiLower(columns.column(0).toText().value_or(std::string()));
        // The program finds every record by its rowid, which a column of one of these names hides.
        if (name == "rowid" || name == "oid" || name == "_rowid_")
            view.fail(named + " tem uma coluna chamada \"" + columns.column(0).toText().value_or(std::string()) +
                      "\", que esconde o número de cada registro (rowid) com que o Kivo os percorre. O Kivo não a "
                      "lê.");
        // A column that is the table's rowid holds whole numbers only, never a phrase.
        if (name == asciiLower(column) && columns.integer(2) == 1 && columns.integer(3) == 1 &&
            asciiLower(columns.column(1).toText().value_or(std::string())) == "integer")
            view.fail(named + " tem a coluna " + column +
                      " como chave da tabela (INTEGER PRIMARY KEY), que só guarda números inteiros, nunca uma "
                      "frase. O Kivo não a lê.");
    }
}

// Whether the phrase table `table` has a computed column or index, which would make every read or
// write of a phrase run what the file says.
bool computes(Connection& view, const char* table)
{
    Statement generated = view.prepare("SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden IN (2, 3)");
    generated.bind(1, Value(std::string(table)));
    bool computed = generated.step() && generated.integer(0) != 0;
    Statement indexes = view.prepare("SELECT name, partial FROM pragma_index_list(?1)");
    indexes.bind(1, Value(std::string(table)));
    Statement expressions = view.prepare("SELECT count(*) FROM pragma_index_xinfo(?1) WHERE cid = -2");
    while (!computed && indexes.step()) {
        expressions.bind(1, indexes.column(0));
        computed = indexes.integer(1) != 0 || (expressions.step() && expressions.integer(0) != 0);
        expressions.reset();
    }
    return computed;
}

// The phrase file's tables: there, ordinary, and the phrase tables plain.
void acceptTables(Connection& view)
{
    for (const char* table : Tables)
        ordinaryTable(view, table);
    for (const auto& [table, column] : PhraseTables) {
        acceptPhraseColumns(view, table, column);
        if (computes(view, table))
            view.fail("A tabela " + std::string(table) + " do banco de dados " + view.where() +
                      " não é uma tabela de frases comum: tem uma coluna gerada ou um índice parcial ou sobre uma "
                      "expressão, que fariam o Kivo calcular o que o arquivo manda. O Kivo não a lê.");
    }
}

} // namespace

void accept(Connection& view)
{
    acceptBounds(view);
    if (const int rc = view.readSchema()) {
        if (const auto fault = schemaFault(sqlite3_errmsg(view.raw())))
            view.fail("O Kivo não lê o banco de dados " + view.where() + ": " + *fault + ".", view.details());
        view.failOn(rc, "O arquivo " + view.where() + " não é um banco de dados válido");
    }
    acceptTables(view);
}

std::string ordinaryTable(Connection& connection, const std::string& table)
{
    // Read from the schema by name alone: what the engine would work out for every other entry of
    // a crafted schema could take it minutes.
    std::string actual;
    std::string kind;
    {
        Statement find = connection.prepare("SELECT name, type, rootpage FROM sqlite_master "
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
    const std::string named = "A tabela " + table + " do banco de dados " + connection.where();
    if (actual.empty())
        connection.fail("A tabela " + table + " não existe no banco de dados " + connection.where() + ".");
    if (kind == "view")
        connection.fail(named + " é uma visão (view), não uma tabela comum: o Kivo não a lê.");
    if (kind != "table")
        connection.fail(named + " é uma tabela virtual, não uma tabela comum: o Kivo não a lê.");
    // Only a table without rowid has no rowid to read, whatever its schema's entries say; the name
    // is the schema's own, one of the fixed tables' in another case.
    sqlite3_stmt* probe = nullptr;
    const std::string rowid = "SELECT rowid FROM \"" + actual + "\" LIMIT 0";
    connection.startWork();
    const int rc = sqlite3_prepare_v2(connection.raw(), rowid.c_str(), -1, &probe, nullptr);
    const std::unique_ptr<sqlite3_stmt, Deleter> owned(probe);
    if (rc != SQLITE_OK) {
        if (std::string_view(sqlite3_errmsg(connection.raw())).starts_with("no such column"))
            connection.fail(named + " é uma tabela sem rowid (WITHOUT ROWID), que o Kivo não lê.");
        connection.failOn(rc, named + " não pode ser lida");
    }
    return actual;
}

namespace {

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
// What the file's check found, the engine's words in English.
struct Findings {
    std::string found;
    // Those of them that are records breaking the file's own rules, which are whole records, not
    // damage, in words.
    std::string rules;
    bool damaged = false;
    // Damage bad enough to stop the check itself.
    bool stopped = false;
};

Findings check(Connection& connection)
{
    // Three findings say enough, and the check stops looking after them.
    Statement check = connection.prepare("PRAGMA quick_check(3)",
                                         "A verificação do banco de dados " + connection.where() + " falhou");
    Findings findings;
    try {
        while (check.step()) {
            std::string line = check.column(0).toText().value_or(std::string());
            if (line == "ok")
                continue;
            if (const auto broken = brokenRule(line))
                findings.rules += (findings.rules.empty() ? "" : ", ") + *broken;
            else
                findings.damaged = true;
            // On one line, whatever names of the file's own the finding holds.
            std::replace(line.begin(), line.end(), '\n', ' ');
            findings.found += (findings.found.empty() ? "" : "; ") + line;
        }
    } catch (const TooLongError&) {
        // The check computes the file's own rules of its rows; one that builds a value past the
        // limit is work the check refuses, not damage.
        throw WorkError("A verificação do banco de dados " + connection.where() +
                            " foi interrompida por dar trabalho demais: uma regra (CHECK) do próprio arquivo monta "
                            "valores além do limite de " +
                            std::to_string(engineLimit(SQLITE_LIMIT_LENGTH)) + " bytes.",
                        {}, connection.named());
    } catch (const RowError& error) {
        findings.stopped = true;
        findings.found = error.details();
    }
    return findings;
}

} // namespace

std::optional<StoreError> findDamage(Connection& connection)
{
    // The check's work grows with the file, a few hundred steps a page: a tick of work a page
    // leaves it ample room on a sound file of any size and still stops one that runs away.
    std::int64_t pages = 0;
    {
        Statement count = connection.prepare("PRAGMA page_count");
        if (count.step())
            pages = count.integer(0);
    }
    const Connection::WiderBudget wider(connection, pages);
    Findings findings = check(connection);
    if (findings.found.empty() && !findings.stopped)
        return std::nullopt;
    const std::string named = "O banco de dados " + connection.where();
    if (!findings.damaged && !findings.stopped)
        return StoreError(named + " tem registros que ferem uma regra do próprio arquivo: " + findings.rules +
                              ". Corrija-os no programa que fez o arquivo.",
                          std::move(findings.found), connection.named());
    return StoreError(named + " está danificado" +
                          (findings.stopped ? ": a própria verificação não chegou ao fim" : "") + ".",
                      std::move(findings.found), connection.named());
}
} // namespace kivo::store
