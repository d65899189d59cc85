#include "PhraseList.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>

namespace kivo::store {

namespace {

// The only identifiers this file puts into SQL.
struct Names {
    std::string table;
    std::string column;
    std::string list;
};

const Names& names(PhraseTable table)
{
    static const Names pergs{"Pergs", "Perg", "perguntas"};
    static const Names resps{"Resps", "Resp", "respostas"};
    return table == PhraseTable::Pergs ? pergs : resps;
}

// Where each row lies after the save. The rows keep their slots; rows beyond them take the free
// rowids before the first row not read or, when there are too few, the whole read part is laid out
// again just before that row, so the rows not read are never touched.
std::vector<std::int64_t> placeRows(const EditedTable& table, std::optional<std::int64_t> firstUnread)
{
    const auto& slots = table.slotRowids();
    const auto n = static_cast<std::int64_t>(table.size());
    const auto m = static_cast<std::int64_t>(slots.size());
    const std::int64_t extra = n - m;
    const std::int64_t room =
        m == 0 ? 0 : (firstUnread ? *firstUnread - 1 : std::numeric_limits<std::int64_t>::max()) - slots.back();
    std::vector<std::int64_t> rowids(static_cast<std::size_t>(n));
    if (m > 0 && extra <= room) {
        for (std::int64_t i = 0; i < n; ++i)
            rowids[static_cast<std::size_t>(i)] =
                i < m ? slots[static_cast<std::size_t>(i)] : slots.back() + (i - m + 1);
        return rowids;
    }
    const std::int64_t last = firstUnread ? *firstUnread - 1 : (m > 0 ? slots.back() : n);
    for (std::int64_t i = 0; i < n; ++i)
        rowids[static_cast<std::size_t>(i)] = last - (n - 1) + i;
    return rowids;
}

// The Config fields that a copy carries over: those the oracle reads.
constexpr const char* ConfigFields[] = {"lbl1font",   "lbl1caption", "lbl1cor",        "txtFont",
                                        "txtCor",     "cmdCaption",  "lbl1sublinhado", "lbl1bold",
                                        "lbl1italic", "txtbold",     "Txtitalic"};

// Lays the schema into the file at `path`, made empty or new: the one place a file is created.
void createPhraseFile(const std::filesystem::path& path, const std::string& schema)
{
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::unique_ptr<sqlite3, Deleter> db(opened);
    char* error = nullptr;
    if (rc != SQLITE_OK || sqlite3_exec(db.get(), schema.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw StoreError("Não foi possível criar o banco de dados \"" + path.string() + "\": " + why + ".");
    }
}

} // namespace

PhraseList::PhraseList(const std::filesystem::path& file) : database(file)
{
    // The oracle's own checks, with its own messages: a file it would refuse is refused here too.
    database.CreateDynaset("Pergs");
    database.CreateDynaset("Resps");
    database.CreateDynaset("Config");
    // A save then holds the file's exclusive lock only while it commits, however many rows it
    // writes, so an oracle reading the file meanwhile waits a moment at most.
    database.connection().exec("PRAGMA cache_spill = OFF");
}

PhrasePage PhraseList::read(PhraseTable table, std::optional<std::int64_t> after, std::size_t limit)
{
    const Names& n = names(table);
    Connection& connection = database.connection();
    const std::string select = "SELECT rowid, " + n.column + " FROM " + n.table;
    Statement page = connection.prepare(select + (after ? " WHERE rowid > ?2" : "") + " ORDER BY rowid LIMIT ?1",
                                        "Erro ao ler a tabela " + n.table + " de " + connection.where());
    page.bind(1,
              Value(static_cast<std::int64_t>(std::min<std::size_t>(limit, std::numeric_limits<std::int64_t>::max()))));
    if (after)
        page.bind(2, Value(*after));
    PhrasePage read;
    try {
        while (page.step())
            read.phrases.push_back({page.integer(0), page.column(1).toText().value_or(std::string())});
    } catch (const StoreError& error) {
        read.failure = error.what();
    }
    return read;
}

std::int64_t PhraseList::count(PhraseTable table)
{
    Statement counting = database.connection().prepare("SELECT count(*) FROM " + names(table).table);
    counting.step();
    return counting.integer(0);
}

void PhraseList::appendRowids(PhraseTable table, std::optional<std::int64_t> after, std::vector<std::int64_t>& rowids)
{
    const Names& n = names(table);
    Connection& connection = database.connection();
    Statement rest =
        connection.prepare("SELECT rowid FROM " + n.table + (after ? " WHERE rowid > ?1" : "") + " ORDER BY rowid",
                           "Erro ao ler a tabela " + n.table + " de " + connection.where());
    if (after)
        rest.bind(1, Value(*after));
    while (rest.step())
        rowids.push_back(rest.integer(0));
}

void PhraseList::save(EditedTable& pergs, EditedTable& resps)
{
    Connection& connection = database.connection();
    const std::string failure = "Não foi possível gravar no banco de dados " + connection.where();
    if (sqlite3_db_readonly(connection.raw(), "main") == 1)
        connection.fail(failure + ": o arquivo só pode ser lido.");

    Transaction transaction(connection);
    const std::pair<EditedTable*, PhraseTable> lists[] = {{&pergs, PhraseTable::Pergs}, {&resps, PhraseTable::Resps}};
    std::vector<std::int64_t> placed[2];
    for (int t = 0; t < 2; ++t) {
        EditedTable& table = *lists[t].first;
        const Names& n = names(lists[t].second);
        const auto& slots = table.slotRowids();

        std::optional<std::int64_t> firstUnread;
        {
            Statement next = connection.prepare(
                "SELECT min(rowid) FROM " + n.table + (slots.empty() ? "" : " WHERE rowid > ?1"), failure);
            if (!slots.empty())
                next.bind(1, Value(slots.back()));
            if (next.step() && !next.column(0).isNull())
                firstUnread = next.integer(0);
        }
        std::vector<std::int64_t> rowids = placeRows(table, firstUnread);

        std::vector<std::int64_t> freed;
        std::set_difference(slots.begin(), slots.end(), rowids.begin(), rowids.end(), std::back_inserter(freed));
        Statement remove = connection.prepare("DELETE FROM " + n.table + " WHERE rowid = ?1", failure);
        for (std::int64_t rowid : freed) {
            remove.bind(1, Value(rowid));
            remove.step();
            remove.reset();
        }

        Statement update =
            connection.prepare("UPDATE " + n.table + " SET " + n.column + " = ?1 WHERE rowid = ?2", failure);
        Statement insert =
            connection.prepare("INSERT INTO " + n.table + " (rowid, " + n.column + ") VALUES (?2, ?1)", failure);
        for (std::size_t i = 0; i < rowids.size(); ++i) {
            if (table.source(i) == rowids[i])
                continue;
            Value text(table.text(i));
            if (text.toText()->size() > MaxPhraseBytes)
                connection.fail("A frase " + std::to_string(i + 1) + " da lista de " + n.list + " passa do limite de " +
                                std::to_string(MaxPhraseBytes) + " bytes.");
            update.bind(1, text);
            update.bind(2, Value(rowids[i]));
            update.step();
            update.reset();
            if (connection.changes() == 0) {
                insert.bind(1, text);
                insert.bind(2, Value(rowids[i]));
                insert.step();
                insert.reset();
            }
        }

        Statement any = connection.prepare("SELECT EXISTS (SELECT 1 FROM " + n.table + ")", failure);
        any.step();
        if (any.integer(0) == 0)
            connection.fail("Nada foi salvo em " + connection.where() + ": a lista de " + n.list +
                            " está vazia, e o Kivo não abre um arquivo sem " + n.list + ".");
        placed[t] = std::move(rowids);
    }
    transaction.commit();
    pergs.saved(std::move(placed[0]));
    resps.saved(std::move(placed[1]));
}

void PhraseList::saveCopy(const EditedTable& pergs, const EditedTable& resps, const std::filesystem::path& to,
                          const std::string& schema)
{
    Connection& from = database.connection();
    createPhraseFile(to, schema);
    Connection copy(to);
    const std::string failure = "Não foi possível gravar no banco de dados " + copy.where();
    Transaction transaction(copy);

    std::string fields;
    std::string assignments;
    for (std::size_t i = 0; i < std::size(ConfigFields); ++i) {
        fields += std::string(i == 0 ? "" : ", ") + ConfigFields[i];
        assignments += std::string(i == 0 ? "" : ", ") + ConfigFields[i] + " = ?" + std::to_string(i + 1);
    }
    Statement look = from.prepare("SELECT " + fields + " FROM Config ORDER BY rowid LIMIT 1",
                                  "Erro ao ler a tabela Config de " + from.where());
    if (!look.step())
        from.fail("A tabela Config de " + from.where() + " está vazia.");
    Statement setLook = copy.prepare("UPDATE Config SET " + assignments, failure);
    for (int i = 0; i < static_cast<int>(std::size(ConfigFields)); ++i)
        setLook.bind(i + 1, look.column(i));
    setLook.step();

    const std::pair<const EditedTable*, PhraseTable> lists[] = {{&pergs, PhraseTable::Pergs},
                                                                {&resps, PhraseTable::Resps}};
    for (const auto& [table, which] : lists) {
        const Names& n = names(which);
        const std::string reading = "Erro ao ler a tabela " + n.table + " de " + from.where();
        Statement stored = from.prepare("SELECT " + n.column + " FROM " + n.table + " WHERE rowid = ?1", reading);
        Statement insert = copy.prepare("INSERT INTO " + n.table + " (" + n.column + ") VALUES (?1)", failure);
        const auto put = [&](const Value& value) {
            insert.bind(1, value);
            insert.step();
            insert.reset();
        };
        for (std::size_t i = 0; i < table->size(); ++i) {
            if (const auto source = table->source(i)) {
                stored.bind(1, Value(*source));
                if (!stored.step())
                    from.fail(reading + ": a frase " + std::to_string(i + 1) + " não está mais lá.");
                put(stored.column(0));
                stored.reset();
                continue;
            }
            Value text(table->text(i));
            if (text.toText()->size() > MaxPhraseBytes)
                copy.fail("A frase " + std::to_string(i + 1) + " da lista de " + n.list + " passa do limite de " +
                          std::to_string(MaxPhraseBytes) + " bytes.");
            put(text);
        }
        const auto& slots = table->slotRowids();
        Statement rest = from.prepare("SELECT " + n.column + " FROM " + n.table +
                                          (slots.empty() ? "" : " WHERE rowid > ?1") + " ORDER BY rowid",
                                      reading);
        if (!slots.empty())
            rest.bind(1, Value(slots.back()));
        while (rest.step())
            put(rest.column(0));

        Statement any = copy.prepare("SELECT EXISTS (SELECT 1 FROM " + n.table + ")", failure);
        any.step();
        if (any.integer(0) == 0)
            copy.fail("Nada foi salvo em " + copy.where() + ": a lista de " + n.list +
                      " está vazia, e o Kivo não abre um arquivo sem " + n.list + ".");
    }
    transaction.commit();
}

} // namespace kivo::store
