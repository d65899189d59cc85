/*
 * Walks a table one record at a time by rowid and writes edited fields back in a transaction. A
 * new cursor resolves the table, reads its column names, prepares its statements and goes to the
 * first record. Moves are layered: seek steps one statement and reads the record, seekPhrase
 * repeats that past Null phrases, and seekReadable also gets past records too long to read. They
 * return a rowid for the caller to put in `current`, while `record` and `skipped` change on the
 * way. Edits need the order Edit, setField, Update.
 */
#include "Database.h"

#include "Acceptance.h"

#include <limits>

namespace kivo::store {

namespace fs = std::filesystem;

namespace {

// Shared by all cursors; while it is null, Update goes straight on to the commit.
void (*beforeCommitHook)() = nullptr;

// Identifiers always come from the program's own fixed names; they are still quoted.
std::string sqlQuoted(const std::string& identifier)
{
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        // A quote inside the name is doubled, so a"b becomes "a""b".
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// Leaves a cached statement reset, so that it holds no lock once the call is over.
struct Reset {
    Statement& statement;
    ~Reset() { statement.reset(); }
};

// The rowid comes first, so field i of `columns` is result column i + 1, which seek() relies on.
std::string selectFrom(const std::string& table, const std::vector<std::string>& columns)
{
    std::string selected = "rowid";
    for (const auto& c : columns)
        selected += ", " + sqlQuoted(c);
    return "SELECT " + selected + " FROM " + sqlQuoted(table);
}

} // namespace

Database::Database(const fs::path& path) : shared(std::make_shared<Connection>(path)) {}

const fs::path& Database::path() const
{
    return shared->file();
}

Dynaset Database::CreateDynaset(const std::string& table, const std::string& phrase)
{
    // Only an ordinary table holds phrases: a view or a virtual table would run what the file says.
    const std::string actual = ordinaryTable(*shared, table);

    std::vector<std::string> columns;
    Statement info = shared->prepare("SELECT name FROM pragma_table_info(?1)");
    info.bind(1, Value(actual));
    while (info.step())
        columns.push_back(info.column(0).toText().value_or(std::string()));

    Dynaset cursor(shared, actual, std::move(columns));
    // Must be set before the first seek, which tests this column for Null; an unknown name fails
    // here.
    if (!phrase.empty())
        cursor.phraseColumn = cursor.columnIndex(phrase);
    // An empty table leaves the cursor at Eof here, where MoveFirst would fail.
    cursor.current = cursor.seekPhrase(cursor.first, std::nullopt);
    return cursor;
}

// The parameters are moved from, so the statements are built from the members, which the class
// must go on declaring ahead of them.
Dynaset::Dynaset(std::shared_ptr<Connection> conn, std::string name, std::vector<std::string> cols)
    : connection(std::move(conn)), table(std::move(name)), columns(std::move(cols)),
      first(connection->prepare(selectFrom(table, columns) + " ORDER BY rowid LIMIT 1", readFailure())),
      next(connection->prepare(selectFrom(table, columns) + " WHERE rowid > ?1 ORDER BY rowid LIMIT 1", readFailure())),
      rowidFrom(connection->prepare(
          "SELECT rowid FROM " + sqlQuoted(table) + " WHERE rowid >= ?1 ORDER BY rowid LIMIT 1", readFailure()))
{
}

std::string Dynaset::readFailure() const
{
    return "Erro ao ler a tabela " + table + " de " + connection->where();
}

// `after` is bound only when given, since `first` has no parameter. At the end of the table the
// record is emptied; `current` is left to the caller.
std::optional<std::int64_t> Dynaset::seek(Statement& statement, std::optional<std::int64_t> after)
{
    Reset reset{statement};
    if (after)
        statement.bind(1, Value(*after));
    if (!statement.step()) {
        record.clear();
        return std::nullopt;
    }
    // The record is read with the move, one statement for both; one that fails leaves the old one.
    std::vector<Value> read;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        read.push_back(statement.column(i + 1));
    record = std::move(read);
    return statement.integer(0);
}

std::optional<std::int64_t> Dynaset::seekPhrase(Statement& statement, std::optional<std::int64_t> after)
{
    // A move that fails keeps the record it started from, whatever records it passed over.
    std::vector<Value> kept = std::move(record);
    try {
        std::optional<std::int64_t> found = seek(statement, after);
        // `statement` serves the first step only; `next` goes on from each rowid found. With Null
        // phrases at 3 and 5 and text at 8, a move from 1 ends on 8 and `skipped` tells of 3.
        while (found && phraseColumn && record[*phraseColumn].isNull()) {
            if (!skipped)
                skipped = StoreError(readFailure() + ": uma frase está vazia (Null).", {}, connection->named());
            found = seek(next, found);
        }
        return found;
    } catch (const StoreError&) {
        record = std::move(kept);
        throw;
    }
}

std::optional<std::int64_t> Dynaset::seekReadable(std::optional<std::int64_t> after)
{
    skipped.reset();
    for (;;) {
        try {
            // With 5 Null, 7 too long and 9 good, a move from 4 fails at 7. rowidFrom then gives
            // 5, the retry fails at 7 again, rowidFrom gives 7, and the next try returns 9. Other
            // errors go through to the caller.
            return after ? seekPhrase(next, after) : seekPhrase(first, std::nullopt);
        } catch (const TooLongError& error) {
            if (!skipped)
                skipped = error;
        }
        // The record that failed has a rowid past `after`, so `after` + 1 cannot overflow; the rowids
        // passed only grow, so this ends at the table's end.
        Reset reset{rowidFrom};
        rowidFrom.bind(1, Value(after ? *after + 1 : std::numeric_limits<std::int64_t>::min()));
        if (!rowidFrom.step()) {
            // The failed seek put the old record back, so it has to be emptied here at the end.
            record.clear();
            return std::nullopt;
        }
        after = rowidFrom.integer(0);
    }
}

void Dynaset::MoveFirst()
{
    skipped.reset();
    current = seekPhrase(first, std::nullopt);
    // `skipped` tells a table with only Null phrases from one with no records.
    if (!current)
        connection->fail("A tabela " + table + " do banco de dados " + connection->where() +
                         (skipped ? " só tem frases vazias (Null)." : " está vazia."));
}

void Dynaset::MoveNext()
{
    if (!current)
        connection->fail("Não há registro atual na tabela " + table + ".");
    // Assigned only once the seek returns, so a throw leaves the cursor's place unchanged.
    current = seekReadable(current);
}

void advanceWithWrap(Dynaset& cursor)
{
    cursor.MoveNext();
    if (!cursor.Eof())
        return;
    // The wrap passes over a first record too long as well, still telling the first one passed.
    std::optional<StoreError> passed = cursor.skipped;
    // seekReadable() clears `skipped`, hence the copy taken before it.
    cursor.current = cursor.seekReadable(std::nullopt);
    if (!cursor.skipped)
        cursor.skipped = std::move(passed);
    // No record can be read at all, so MoveFirst is called for the error it raises.
    if (!cursor.current)
        cursor.MoveFirst();
}

std::size_t Dynaset::columnIndex(const std::string& name) const
{
    const std::string wanted = asciiLower(name);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (asciiLower(columns[i]) == wanted)
            return i;
    }
    connection->fail("O campo " + name + " não existe na tabela " + table + " de " + connection->where() + ".");
}

// Gives the value read at the last move: neither setField nor Update changes `record`.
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
    // Calling Edit again drops the changes not yet written.
    edits.emplace();
}

void Dynaset::setField(const std::string& name, Value value)
{
    if (!edits)
        connection->fail("A tabela " + table + " não está em edição.");
    // The table's own spelling of the name is stored, and an unknown field fails here, before any
    // SQL is built.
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
    // The edit is over even if the write below fails; another try must start with Edit.
    edits.reset();
    if (pending.empty())
        return;
    std::string sql = "UPDATE " + sqlQuoted(table) + " SET ";
    // Two fields a and b give SET "a" = ?1, "b" = ?2 WHERE rowid = ?3.
    for (size_t i = 0; i < pending.size(); ++i)
        sql += (i ? ", " : "") + sqlQuoted(pending[i].first) + " = ?" + std::to_string(i + 1);
    sql += " WHERE rowid = ?" + std::to_string(pending.size() + 1);

    Transaction transaction(*connection);
    {
        // The inner block destroys the statement before the commit.
        Statement update = connection->prepare(sql, "Não foi possível gravar no banco de dados " + connection->where());
        for (size_t i = 0; i < pending.size(); ++i)
            update.bind(static_cast<int>(i + 1), pending[i].second);
        update.bind(static_cast<int>(pending.size() + 1), Value(*current));
        update.step();
        // No row changes when the record was deleted after the cursor moved to it.
        if (connection->changes() != 1)
            connection->fail("O registro a gravar não existe mais na tabela " + table + ".");
    }
    if (beforeCommitHook)
        beforeCommitHook();
    transaction.commit();
}

} // namespace kivo::store
