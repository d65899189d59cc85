#include "PhraseList.h"

#include "Appearance.h"
#include "Gate.h"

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

// Row `row`'s phrase as the list holds it, refused by `connection` past the size the store reads.
Value phraseText(const Connection& connection, const EditedTable& table, std::size_t row, const Names& n)
{
    Value text(table.text(row));
    if (text.toText()->size() > MaxPhraseBytes)
        connection.fail("A frase " + std::to_string(row + 1) + " da lista de " + n.list + " passa do limite de " +
                        std::to_string(MaxPhraseBytes) + " bytes.");
    return text;
}

constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;

// Rowids mapped in their order onto the unsigned integers, where a difference never overflows.
std::uint64_t ordered(std::int64_t rowid)
{
    return static_cast<std::uint64_t>(rowid) ^ SignBit;
}

std::int64_t rowidAt(std::uint64_t place)
{
    return static_cast<std::int64_t>(place ^ SignBit);
}

// Where each row lies after the save, in ascending order, and which rows stay where they are.
struct Layout {
    std::vector<std::int64_t> rowids;
    std::vector<bool> kept;
};

// Lays out rows within the ordered places [lo, hi], or nothing when there are fewer places than
// rows. Row i may keep its source s while the rows before it fit between lo and s and those after
// it between s and hi; two rows i < j may both keep theirs while the rows between them fit, that is
// while s - i does not decrease from one to the other. So the rows kept are a longest
// non-decreasing run of s - i, and every other row takes a free place next to a kept one.
std::optional<Layout> layOut(const std::vector<std::optional<std::int64_t>>& sources, std::uint64_t lo,
                             std::uint64_t hi)
{
    const std::size_t n = sources.size();
    Layout layout{std::vector<std::int64_t>(n), std::vector<bool>(n, false)};
    if (n == 0)
        return layout;
    if (hi - lo < n - 1)
        return std::nullopt;
    constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
    std::vector<std::uint64_t> tailKeys;
    std::vector<std::size_t> tailRows;
    std::vector<std::size_t> previous(n, None);
    for (std::size_t i = 0; i < n; ++i) {
        if (!sources[i])
            continue;
        const std::uint64_t place = ordered(*sources[i]);
        if (place < lo || place > hi || place - lo < i || hi - place < n - 1 - i)
            continue;
        const std::uint64_t key = place - i;
        const auto at =
            static_cast<std::size_t>(std::upper_bound(tailKeys.begin(), tailKeys.end(), key) - tailKeys.begin());
        previous[i] = at > 0 ? tailRows[at - 1] : None;
        if (at == tailKeys.size()) {
            tailKeys.push_back(key);
            tailRows.push_back(i);
        } else {
            tailKeys[at] = key;
            tailRows[at] = i;
        }
    }
    std::vector<std::size_t> keep;
    for (std::size_t i = tailRows.empty() ? None : tailRows.back(); i != None; i = previous[i])
        keep.push_back(i);
    std::reverse(keep.begin(), keep.end());
    std::vector<std::uint64_t> places(n);
    if (keep.empty()) {
        // Nothing stays: from rowid 1 on where the range allows, as a fresh file has them.
        const std::uint64_t start = std::max(lo, std::min(ordered(1), hi - (n - 1)));
        for (std::size_t i = 0; i < n; ++i)
            places[i] = start + i;
    } else {
        const std::size_t first = keep.front();
        for (std::size_t i = 0; i < first; ++i)
            places[i] = ordered(*sources[first]) - (first - i);
        for (std::size_t k = 0; k < keep.size(); ++k) {
            const std::size_t row = keep[k];
            const std::size_t end = k + 1 < keep.size() ? keep[k + 1] : n;
            layout.kept[row] = true;
            for (std::size_t i = row; i < end; ++i)
                places[i] = ordered(*sources[row]) + (i - row);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        layout.rowids[i] = rowidAt(places[i]);
    return layout;
}

// One list's save, worked out before anything is written.
struct Plan {
    const Names* names = nullptr;
    EditedTable* table = nullptr;
    // Every row the save may move: the rows the editor holds, then, when they have no room of
    // their own before the rows not read, those rows as well.
    std::vector<std::optional<std::int64_t>> sources;
    // The rowids those rows stand at now, ascending.
    std::vector<std::int64_t> slots;
    Layout layout;
    // Stored values that rows not kept take, each once, ascending.
    std::vector<std::int64_t> moved;
    // Slots left without a row.
    std::vector<std::int64_t> freed;

    std::uint64_t steps() const
    {
        return moved.size() + freed.size() +
               static_cast<std::uint64_t>(std::count(layout.kept.begin(), layout.kept.end(), false));
    }
};

Plan planSave(Connection& connection, EditedTable& table, const Names& n, const std::string& failure)
{
    Plan plan;
    plan.names = &n;
    plan.table = &table;
    plan.slots = table.slotRowids();
    for (std::size_t i = 0; i < table.size(); ++i)
        plan.sources.push_back(table.source(i));

    std::optional<std::int64_t> firstUnread;
    {
        Statement next = connection.prepare(
            "SELECT min(rowid) FROM " + n.table + (plan.slots.empty() ? "" : " WHERE rowid > ?1"), failure);
        if (!plan.slots.empty())
            next.bind(1, Value(plan.slots.back()));
        if (next.step() && !next.column(0).isNull())
            firstUnread = next.integer(0);
    }
    std::optional<Layout> layout;
    if (!firstUnread)
        layout = layOut(plan.sources, 0, std::numeric_limits<std::uint64_t>::max());
    else if (ordered(*firstUnread) > 0)
        layout = layOut(plan.sources, 0, ordered(*firstUnread) - 1);
    if (!layout) {
        // No room before the rows not read: they are laid out again with the rest.
        Statement unread =
            connection.prepare("SELECT rowid FROM " + n.table + " WHERE rowid >= ?1 ORDER BY rowid", failure);
        unread.bind(1, Value(*firstUnread));
        while (unread.step()) {
            plan.slots.push_back(unread.integer(0));
            plan.sources.emplace_back(unread.integer(0));
        }
        layout = layOut(plan.sources, 0, std::numeric_limits<std::uint64_t>::max());
    }
    plan.layout = std::move(*layout);

    std::vector<std::int64_t> keptSlots;
    for (std::size_t i = 0; i < plan.sources.size(); ++i) {
        if (plan.layout.kept[i])
            keptSlots.push_back(*plan.sources[i]);
        else if (plan.sources[i])
            plan.moved.push_back(*plan.sources[i]);
    }
    std::sort(plan.moved.begin(), plan.moved.end());
    plan.moved.erase(std::unique(plan.moved.begin(), plan.moved.end()), plan.moved.end());
    std::set_difference(plan.slots.begin(), plan.slots.end(), keptSlots.begin(), keptSlots.end(),
                        std::back_inserter(plan.freed));
    return plan;
}

// Counts the steps of a save and tells them, now and then; the person may stop it.
class Steps {
public:
    Steps(const SaveProgress& progress, std::uint64_t total) : progress(progress), total(total) { tell(); }
    void next()
    {
        if (++done % 1024 == 0)
            tell();
    }

private:
    void tell() const
    {
        if (progress && !progress(done, total))
            throw SaveCancelled("O salvamento foi cancelado: nada foi gravado.");
    }

    const SaveProgress& progress;
    std::uint64_t total;
    std::uint64_t done = 0;
};

// Writes one list as planned: the stored values that move are put aside first, so that no row
// overwrites one that another still needs, and come back at their new rowids.
void writePlan(Connection& connection, const Plan& plan, Steps& steps, const std::string& failure)
{
    const Names& n = *plan.names;
    Statement stash = connection.prepare("INSERT INTO temp.stash (source, value) SELECT rowid, " + n.column + " FROM " +
                                             n.table + " WHERE rowid = ?1",
                                         failure);
    Statement remove = connection.prepare("DELETE FROM " + n.table + " WHERE rowid = ?1", failure);
    Statement restore = connection.prepare("INSERT INTO " + n.table + " (rowid, " + n.column +
                                               ") SELECT ?1, value FROM temp.stash WHERE source = ?2",
                                           failure);
    Statement insert =
        connection.prepare("INSERT INTO " + n.table + " (rowid, " + n.column + ") VALUES (?1, ?2)", failure);
    // Each statement touches one row; any other count means the file is not as the editor read it.
    const auto once = [&](Statement& statement) {
        statement.step();
        statement.reset();
        if (connection.changes() != 1)
            connection.fail("Nada foi salvo em " + connection.where() + ": o arquivo não está como o editor o leu.");
        steps.next();
    };
    for (std::int64_t rowid : plan.moved) {
        stash.bind(1, Value(rowid));
        once(stash);
    }
    for (std::int64_t rowid : plan.freed) {
        remove.bind(1, Value(rowid));
        once(remove);
    }
    for (std::size_t i = 0; i < plan.sources.size(); ++i) {
        if (plan.layout.kept[i])
            continue;
        const Value rowid(plan.layout.rowids[i]);
        if (plan.sources[i]) {
            restore.bind(1, rowid);
            restore.bind(2, Value(*plan.sources[i]));
            once(restore);
            continue;
        }
        insert.bind(1, rowid);
        insert.bind(2, phraseText(connection, *plan.table, i, n));
        once(insert);
    }
    connection.exec("DELETE FROM temp.stash");
}

// A list left empty would make a file that Kivo refuses to open.
void refuseEmptyList(Connection& connection, const Names& n, const std::string& failure)
{
    Statement any = connection.prepare("SELECT EXISTS (SELECT 1 FROM " + n.table + ")", failure);
    any.step();
    if (any.integer(0) == 0)
        connection.fail("Nada foi salvo em " + connection.where() + ": a lista de " + n.list +
                        " está vazia, e o Kivo não abre um arquivo sem " + n.list + ".");
}

// Lays the schema into the file at `path`, made empty or new: the one place a file is created.
void createPhraseFile(const std::filesystem::path& path, const std::string& schema)
{
    sqlite3* opened = nullptr;
    const int rc =
        sqlite3_open_v2(utf8(path).c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, gate::vfs());
    const std::unique_ptr<sqlite3, Deleter> db(opened);
    char* error = nullptr;
    if (rc != SQLITE_OK || sqlite3_exec(db.get(), schema.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw StoreError("Não foi possível criar o banco de dados \"" + utf8(path) + "\": " + why + ".");
    }
}

} // namespace

PhraseList::PhraseList(const std::filesystem::path& file) : database(file), opened{}
{
    // The oracle's own checks, with its own messages: a file it would refuse is refused here too.
    database.CreateDynaset("Pergs");
    database.CreateDynaset("Resps");
    database.CreateDynaset("Config");
    // A save then holds the file's exclusive lock only while it commits, however many rows it
    // writes, so an oracle reading the file meanwhile waits a moment at most.
    database.connection().exec("PRAGMA cache_spill = OFF");
    opened = identity();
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

PhraseList::Identity PhraseList::identity()
{
    Statement version = database.connection().prepare("PRAGMA data_version");
    version.step();
    return {version.integer(0), fileIdentity(database.path())};
}

void PhraseList::save(EditedTable& pergs, EditedTable& resps, const SaveProgress& progress)
{
    Connection& connection = database.connection();
    const std::string failure = "Não foi possível gravar no banco de dados " + connection.where();
    if (sqlite3_db_readonly(connection.raw(), "main") == 1)
        connection.fail(failure + ": " + connection.readOnlyReason() + ".");

    Transaction transaction(connection);
    // Another program's save, in place or by putting another file at the path: what the editor
    // read is no longer what the file holds, and writing over it would lose that save.
    if (identity() != opened)
        throw ChangedError("O arquivo foi alterado por outro programa depois de aberto aqui: " + connection.where() +
                           ". Nada foi salvo, e as alterações continuam na janela.");
    connection.exec("CREATE TEMP TABLE IF NOT EXISTS stash (source INTEGER PRIMARY KEY, value)");
    const std::pair<EditedTable*, PhraseTable> lists[] = {{&pergs, PhraseTable::Pergs}, {&resps, PhraseTable::Resps}};
    std::vector<Plan> plans;
    std::uint64_t total = 0;
    for (const auto& [table, which] : lists) {
        plans.push_back(planSave(connection, *table, names(which), failure));
        total += plans.back().steps();
    }
    Steps steps(progress, total);
    for (const Plan& plan : plans) {
        writePlan(connection, plan, steps, failure);
        refuseEmptyList(connection, *plan.names, failure);
    }
    transaction.commit();
    for (Plan& plan : plans) {
        std::vector<std::int64_t>& rowids = plan.layout.rowids;
        rowids.resize(plan.table->size());
        plan.table->saved(std::move(rowids));
    }
}

void PhraseList::saveCopy(const EditedTable& pergs, const EditedTable& resps, const std::filesystem::path& to,
                          const std::string& schema)
{
    Connection& from = database.connection();
    createPhraseFile(to, schema);
    Connection copy(to);
    const std::string failure = "Não foi possível gravar no banco de dados " + copy.where();
    Transaction transaction(copy);

    const std::vector<std::string>& lookFields = appearanceFieldNames();
    std::string fields;
    std::string assignments;
    for (std::size_t i = 0; i < lookFields.size(); ++i) {
        fields += std::string(i == 0 ? "" : ", ") + lookFields[i];
        assignments += std::string(i == 0 ? "" : ", ") + lookFields[i] + " = ?" + std::to_string(i + 1);
    }
    Statement look = from.prepare("SELECT " + fields + " FROM Config ORDER BY rowid LIMIT 1",
                                  "Erro ao ler a tabela Config de " + from.where());
    if (!look.step())
        from.fail("A tabela Config de " + from.where() + " está vazia.");
    Statement setLook = copy.prepare("UPDATE Config SET " + assignments, failure);
    for (int i = 0; i < static_cast<int>(lookFields.size()); ++i)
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
            put(phraseText(copy, *table, i, n));
        }
        const auto& slots = table->slotRowids();
        Statement rest = from.prepare("SELECT " + n.column + " FROM " + n.table +
                                          (slots.empty() ? "" : " WHERE rowid > ?1") + " ORDER BY rowid",
                                      reading);
        if (!slots.empty())
            rest.bind(1, Value(slots.back()));
        while (rest.step())
            put(rest.column(0));
        refuseEmptyList(copy, n, failure);
    }
    transaction.commit();
}

} // namespace kivo::store
