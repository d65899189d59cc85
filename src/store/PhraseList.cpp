#include "PhraseList.h"

#include "Acceptance.h"
#include "Appearance.h"
#include "Gate.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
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

std::size_t indexOf(PhraseTable table)
{
    return table == PhraseTable::Pergs ? 0 : 1;
}

// Row `row`'s phrase as the list holds it, refused by `connection` past the size the store keeps.
Value phraseValue(const Connection& connection, const EditedTable& table, std::size_t row, const Names& n)
{
    std::optional<Value> phrase = table.newPhrase(row);
    if (!phrase)
        connection.fail("A frase " + std::to_string(row + 1) + " da lista de " + n.list + " não tem valor a gravar.");
    const std::optional<std::string> bytes = phrase->toText();
    if (bytes && bytes->size() > MaxPhraseBytes)
        connection.fail("A frase " + std::to_string(row + 1) + " da lista de " + n.list + " passa do limite de " +
                        std::to_string(MaxPhraseBytes) + " bytes.");
    return std::move(*phrase);
}

// Steps through a list's rows after `after` (from the first without one) in rowid order, handing
// each to `visit` with its value, or with none when it is too long to read; `visit` answers false
// to stop. A damaged page throws.
void scanRows(Connection& connection, const Names& n, std::optional<std::int64_t> after,
              const std::function<bool(std::int64_t rowid, const Value* value)>& visit)
{
    const std::string failure = "Erro ao ler a tabela " + n.table + " de " + connection.where();
    for (;;) {
        Statement page = connection.prepare("SELECT rowid, " + n.column + " FROM " + n.table +
                                                (after ? " WHERE rowid > ?1" : "") + " ORDER BY rowid",
                                            failure);
        if (after)
            page.bind(1, Value(*after));
        // The row stepped onto whose value is being taken.
        std::optional<std::int64_t> taking;
        try {
            while (page.step()) {
                taking = page.integer(0);
                const Value value = page.column(1);
                after = std::exchange(taking, std::nullopt);
                if (!visit(*after, &value))
                    return;
            }
            return;
        } catch (const TooLongError&) {
            // Past the engine's own limit the step itself fails, before the row's rowid is known.
            if (!taking) {
                Statement next = connection.prepare(
                    "SELECT min(rowid) FROM " + n.table + (after ? " WHERE rowid > ?1" : ""), failure);
                if (after)
                    next.bind(1, Value(*after));
                if (!next.step() || next.column(0).isNull())
                    throw;
                taking = next.integer(0);
            }
        }
        after = taking;
        if (!visit(*after, nullptr))
            return;
    }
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
    LargeVector<std::int64_t> rowids;
    std::vector<bool> kept;
};

// Rows and slots by their place, in four bytes, as a list of millions has them.
using Index = std::uint32_t;
constexpr Index None = std::numeric_limits<Index>::max();
// A row that may not keep its place has no key.
constexpr std::uint64_t NoKey = std::numeric_limits<std::uint64_t>::max();

// Adds to `keep`, in order, a longest run of the rows in [from, to) whose keys do not decrease and
// lie within [low, high].
void longestRun(const std::vector<std::uint64_t>& keys, Index from, Index to, std::uint64_t low, std::uint64_t high,
                std::vector<Index>& keep)
{
    std::vector<std::uint64_t> tailKeys;
    std::vector<Index> tailRows;
    std::vector<Index> previous(to - from, None);
    for (Index i = from; i < to; ++i) {
        if (keys[i] == NoKey || keys[i] < low || keys[i] > high)
            continue;
        const auto at =
            static_cast<std::size_t>(std::upper_bound(tailKeys.begin(), tailKeys.end(), keys[i]) - tailKeys.begin());
        previous[i - from] = at > 0 ? tailRows[at - 1] : None;
        if (at == tailKeys.size()) {
            tailKeys.push_back(keys[i]);
            tailRows.push_back(i);
        } else {
            tailKeys[at] = keys[i];
            tailRows[at] = i;
        }
    }
    const std::size_t first = keep.size();
    for (Index i = tailRows.empty() ? None : tailRows.back(); i != None; i = previous[i - from])
        keep.push_back(i);
    std::reverse(keep.begin() + static_cast<std::ptrdiff_t>(first), keep.end());
}

// Lays out rows within the ordered places [lo, hi], or nothing when there are fewer places than
// rows or a fixed row cannot keep its place. Row i may keep its source s while the rows before it
// fit between lo and s and those after it between s and hi; two rows i < j may both keep theirs
// while the rows between them fit, that is while s - i does not decrease from one to the other. So
// the rows kept are the fixed ones and, between each two of them, a longest non-decreasing run of
// s - i that fits between theirs; every other row takes a free place next to a kept one.
std::optional<Layout> layOut(const std::vector<std::optional<std::int64_t>>& sources, const std::vector<bool>& fixed,
                             std::uint64_t lo, std::uint64_t hi)
{
    const auto n = static_cast<Index>(sources.size());
    Layout layout{LargeVector<std::int64_t>(n), std::vector<bool>(n, false)};
    if (n == 0)
        return layout;
    if (hi - lo < n - 1)
        return std::nullopt;
    std::vector<std::uint64_t> keys(n, NoKey);
    for (Index i = 0; i < n; ++i) {
        if (!sources[i])
            continue;
        const std::uint64_t place = ordered(*sources[i]);
        if (place >= lo && place <= hi && place - lo >= i && hi - place >= n - 1 - i)
            keys[i] = place - i;
    }
    std::vector<Index> keep;
    std::uint64_t low = 0;
    Index from = 0;
    for (Index i = 0; i <= n; ++i) {
        if (i < n && !fixed[i])
            continue;
        if (i < n && (keys[i] == NoKey || keys[i] < low))
            return std::nullopt;
        const std::uint64_t high = i < n ? keys[i] : std::numeric_limits<std::uint64_t>::max();
        longestRun(keys, from, i, low, high, keep);
        if (i < n) {
            keep.push_back(i);
            low = high;
            from = i + 1;
        }
    }
    LargeVector<std::int64_t>& places = layout.rowids;
    if (keep.empty()) {
        // Nothing stays: from rowid 1 on where the range allows, as a fresh file has them.
        const std::uint64_t start = std::max(lo, std::min(ordered(1), hi - (n - 1)));
        for (Index i = 0; i < n; ++i)
            places[i] = rowidAt(start + i);
    } else {
        const Index first = keep.front();
        for (Index i = 0; i < first; ++i)
            places[i] = rowidAt(ordered(*sources[first]) - (first - i));
        for (std::size_t k = 0; k < keep.size(); ++k) {
            const Index row = keep[k];
            const Index end = k + 1 < keep.size() ? keep[k + 1] : n;
            layout.kept[row] = true;
            for (Index i = row; i < end; ++i)
                places[i] = rowidAt(ordered(*sources[row]) + (i - row));
        }
    }
    return layout;
}

// A run of slots, next to each other, that no row takes: the first and last rowid, and how many.
struct FreedRun {
    std::int64_t first;
    std::int64_t last;
    int count;
};

// One list's save, worked out before anything is written.
struct Plan {
    const Names* names = nullptr;
    EditedTable* table = nullptr;
    // Every row the save may move: the rows the editor holds, then, when they have no room of
    // their own before the rows not read, those rows as well.
    std::vector<std::optional<std::int64_t>> sources;
    std::vector<bool> fixed;
    // The rowids those rows stand at now, ascending.
    LargeVector<std::int64_t> slots;
    Layout layout;
    // For each row with a source, the row that keeps or moves its record, which the others copy.
    std::vector<Index> owner;
    // Rows whose source's record moves to their place, put aside from the ordered place `aside` on.
    std::vector<Index> moves;
    std::uint64_t aside = 0;
    std::vector<Index> copies;
    std::vector<Index> inserts;
    std::vector<FreedRun> freed;

    bool editedAt(std::size_t row) const { return row < table->size() && table->newPhrase(row).has_value(); }
    std::uint64_t steps() const { return 2 * moves.size() + freed.size() + copies.size() + inserts.size(); }
};

// The first of `count` ordered places in a row that no row stands at, now or once saved: past the
// last, before the first, or else in the first gap wide enough between them below `unread`, the
// first place of the rows not read, past which the places taken are not known.
std::uint64_t freePlaces(const Plan& plan, std::uint64_t count, std::optional<std::uint64_t> unread,
                         std::uint64_t highest)
{
    // Both ascending.
    const LargeVector<std::int64_t>& now = plan.slots;
    const LargeVector<std::int64_t>& saved = plan.layout.rowids;
    std::uint64_t top = highest;
    std::uint64_t bottom = unread.value_or(std::numeric_limits<std::uint64_t>::max());
    for (const auto* rowids : {&now, &saved}) {
        if (!rowids->empty()) {
            top = std::max(top, ordered(rowids->back()));
            bottom = std::min(bottom, ordered(rowids->front()));
        }
    }
    if (std::numeric_limits<std::uint64_t>::max() - top >= count)
        return top + 1;
    if (bottom >= count)
        return bottom - count;
    LargeVector<std::int64_t> taken;
    std::merge(now.begin(), now.end(), saved.begin(), saved.end(), std::back_inserter(taken));
    if (unread)
        taken.push_back(rowidAt(*unread));
    for (std::size_t i = 1; i < taken.size(); ++i) {
        if (ordered(taken[i]) - ordered(taken[i - 1]) > count)
            return ordered(taken[i - 1]) + 1;
    }
    // Only among the rows not read, which no file fills to the limits: a place taken after all
    // makes the engine refuse the move, and the save writes nothing.
    return top + 1;
}

// A record too long for the engine to move, found as a save moved it; the save is laid out again
// with its row fixed.
struct Unmovable {
    Index row;
};

// `stuck` are rows found Unmovable before.
Plan planSave(Connection& connection, EditedTable& table, const Names& n, const std::string& failure,
              const std::vector<Index>& stuck)
{
    Plan plan;
    plan.names = &n;
    plan.table = &table;
    plan.slots = table.slotRowids();
    plan.sources.reserve(table.size());
    plan.fixed.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        plan.sources.push_back(table.source(i));
        plan.fixed.push_back(table.fixed(i) || std::find(stuck.begin(), stuck.end(), i) != stuck.end());
    }

    // The ordered place of the first row not read, if any is left.
    std::optional<std::uint64_t> firstUnread;
    std::uint64_t highest = 0;
    {
        // Apart, since the engine finds either at once, but not both in one query.
        Statement next = connection.prepare(
            "SELECT min(rowid) FROM " + n.table + (plan.slots.empty() ? "" : " WHERE rowid > ?1"), failure);
        if (!plan.slots.empty())
            next.bind(1, Value(plan.slots.back()));
        if (next.step() && !next.column(0).isNull())
            firstUnread = ordered(next.integer(0));
        Statement last = connection.prepare("SELECT max(rowid) FROM " + n.table, failure);
        if (last.step() && !last.column(0).isNull())
            highest = ordered(last.integer(0));
    }
    std::optional<Layout> layout;
    if (!firstUnread)
        layout = layOut(plan.sources, plan.fixed, 0, std::numeric_limits<std::uint64_t>::max());
    else if (*firstUnread > 0)
        layout = layOut(plan.sources, plan.fixed, 0, *firstUnread - 1);
    if (!layout && firstUnread) {
        // No room before the rows not read: they are laid out again with the rest.
        Statement unread =
            connection.prepare("SELECT rowid FROM " + n.table + " WHERE rowid >= ?1 ORDER BY rowid", failure);
        unread.bind(1, Value(rowidAt(*firstUnread)));
        while (unread.step()) {
            plan.slots.push_back(unread.integer(0));
            plan.sources.emplace_back(unread.integer(0));
            plan.fixed.push_back(false);
        }
        firstUnread.reset();
        layout = layOut(plan.sources, plan.fixed, 0, std::numeric_limits<std::uint64_t>::max());
    }
    if (!layout)
        connection.fail("Nada foi salvo em " + connection.where() + ": uma frase da lista de " + n.list +
                        " longa demais para ser lida teria de mudar de lugar, o que o arquivo não deixa. "
                        "Remova-a ou devolva-a ao lugar dela.");
    plan.layout = std::move(*layout);

    // Each slot's row: the one that keeps its record in place, else the first that takes it.
    std::vector<Index> slotOwner(plan.slots.size(), None);
    std::vector<Index> slotOf(plan.sources.size(), None);
    // Sources mostly rise from row to row: each is looked for from the last one found on.
    auto from = plan.slots.begin();
    for (Index i = 0; i < plan.sources.size(); ++i) {
        if (!plan.sources[i])
            continue;
        if (from == plan.slots.end() || *from > *plan.sources[i])
            from = plan.slots.begin();
        const auto near = from + std::min<std::ptrdiff_t>(plan.slots.end() - from, 8);
        const auto at = near != plan.slots.end() && *(near - 1) < *plan.sources[i]
                            ? std::lower_bound(near, plan.slots.end(), *plan.sources[i])
                            : std::lower_bound(from, near, *plan.sources[i]);
        from = at;
        if (at == plan.slots.end() || *at != *plan.sources[i])
            connection.fail(failure + ": a frase " + std::to_string(i + 1) + " da lista de " + n.list +
                            " vem de um registro que o editor não conhece.");
        slotOf[i] = static_cast<Index>(at - plan.slots.begin());
        if (plan.layout.kept[i])
            slotOwner[slotOf[i]] = i;
    }
    for (Index i = 0; i < plan.sources.size(); ++i) {
        if (plan.sources[i] && slotOwner[slotOf[i]] == None)
            slotOwner[slotOf[i]] = i;
    }
    plan.owner.assign(plan.sources.size(), None);
    for (Index i = 0; i < plan.sources.size(); ++i) {
        if (!plan.sources[i]) {
            plan.inserts.push_back(i);
            continue;
        }
        plan.owner[i] = slotOwner[slotOf[i]];
        if (plan.owner[i] != i)
            plan.copies.push_back(i);
        else if (!plan.layout.kept[i])
            plan.moves.push_back(i);
    }
    // Runs of slots that no row takes, each emptied at once, in pieces that a statement's budget
    // of work allows.
    constexpr int RunLimit = 10000;
    for (std::size_t j = 0; j < plan.slots.size(); ++j) {
        if (slotOwner[j] != None)
            continue;
        if (!plan.freed.empty() && j > 0 && plan.freed.back().last == plan.slots[j - 1] &&
            plan.freed.back().count < RunLimit) {
            plan.freed.back().last = plan.slots[j];
            ++plan.freed.back().count;
        } else {
            plan.freed.push_back({plan.slots[j], plan.slots[j], 1});
        }
    }
    if (!plan.moves.empty())
        plan.aside = freePlaces(plan, plan.moves.size(), firstUnread, highest);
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

// A list laid into the file as planned. The slots that no row takes go first; the records that
// move go aside, out of every row's way, and come to their places; copies, new rows and new
// phrases follow, each into a place now free.
class PlanWriter {
public:
    PlanWriter(Connection& connection, const Plan& plan, int columns, int phrase, std::optional<int> rowidColumn,
               Steps& steps, const std::string& failure)
        : connection(connection), plan(plan), columns(columns), phraseColumn(phrase), rowidColumn(rowidColumn),
          steps(steps), failure(failure)
    {
    }

    void write()
    {
        const Names& n = *plan.names;
        Statement empty = prepare("DELETE FROM " + n.table + " WHERE rowid BETWEEN ?1 AND ?2");
        for (const FreedRun& run : plan.freed) {
            empty.bind(1, Value(run.first));
            empty.bind(2, Value(run.last));
            runs(empty, run.count);
        }
        Statement move = prepare("UPDATE " + n.table + " SET rowid = ?1 WHERE rowid = ?2");
        for (std::size_t m = 0; m < plan.moves.size(); ++m) {
            move.bind(1, Value(rowidAt(plan.aside + m)));
            move.bind(2, Value(*plan.sources[plan.moves[m]]));
            try {
                once(move);
            } catch (const TooLongError&) {
                throw Unmovable{plan.moves[m]};
            }
        }
        for (std::size_t m = 0; m < plan.moves.size(); ++m) {
            move.bind(1, Value(placeOf(plan.moves[m])));
            move.bind(2, Value(rowidAt(plan.aside + m)));
            once(move);
        }
        for (std::size_t row : plan.copies)
            copy(row);
        for (std::size_t row : plan.inserts)
            insert(row);
        Statement rephrase = prepare("UPDATE " + n.table + " SET " + n.column + " = ?1 WHERE rowid = ?2");
        for (std::size_t row = 0; row < plan.sources.size(); ++row) {
            if (!plan.sources[row] || !plan.editedAt(row))
                continue;
            rephrase.bind(1, phraseValue(connection, *plan.table, row, n));
            rephrase.bind(2, Value(placeOf(row)));
            once(rephrase);
        }
    }

private:
    Statement prepare(const std::string& sql) { return connection.prepare(sql, failure); }
    std::int64_t placeOf(std::size_t row) const { return plan.layout.rowids[row]; }

    // Each statement touches the rows it names; any other count means the file is not as the
    // editor read it.
    void runs(Statement& statement, int count)
    {
        statement.step();
        statement.reset();
        if (connection.changes() != count)
            connection.fail("Nada foi salvo em " + connection.where() + ": o arquivo não está como o editor o leu.");
        steps.next();
    }
    void once(Statement& statement) { runs(statement, 1); }

    // A copy of the record that another row keeps or has moved.
    void copy(std::size_t row)
    {
        const Names& n = *plan.names;
        const std::int64_t from = placeOf(plan.owner[row]);
        if (columns == 1) {
            if (!plain)
                plain = prepare("INSERT INTO " + n.table + " (rowid, " + n.column + ") SELECT ?1, " + n.column +
                                " FROM " + n.table + " WHERE rowid = ?2");
            plain->bind(1, Value(placeOf(row)));
            plain->bind(2, Value(from));
            once(*plain);
            return;
        }
        Statement read = prepare("SELECT * FROM " + n.table + " WHERE rowid = ?1");
        read.bind(1, Value(from));
        if (!read.step())
            connection.fail("Nada foi salvo em " + connection.where() + ": o arquivo não está como o editor o leu.");
        std::vector<Value> record;
        for (int column = 0; column < columns; ++column)
            record.push_back(read.column(column));
        put(std::move(record), row);
    }

    void insert(std::size_t row)
    {
        const Names& n = *plan.names;
        const std::vector<Value>* kept = plan.table->record(row);
        if (columns == 1 || !kept) {
            if (!fresh)
                fresh = prepare("INSERT INTO " + n.table + " (rowid, " + n.column + ") VALUES (?1, ?2)");
            fresh->bind(1, Value(placeOf(row)));
            fresh->bind(2, phraseValue(connection, *plan.table, row, n));
            once(*fresh);
            return;
        }
        std::vector<Value> record = *kept;
        record[static_cast<std::size_t>(phraseColumn)] = phraseValue(connection, *plan.table, row, n);
        put(std::move(record), row);
    }

    // A whole record at the row's place, into a table with columns of its own beside the phrase.
    void put(std::vector<Value> record, std::size_t row)
    {
        const Names& n = *plan.names;
        if (record.size() != static_cast<std::size_t>(columns))
            connection.fail("Nada foi salvo em " + connection.where() + ": a tabela " + n.table +
                            " mudou de colunas depois de aberta.");
        if (rowidColumn)
            record[static_cast<std::size_t>(*rowidColumn)] = Value(placeOf(row));
        if (!whole) {
            std::string values;
            for (int column = 1; column <= columns; ++column)
                values += (column == 1 ? "?" : ", ?") + std::to_string(column);
            whole = prepare("INSERT INTO " + n.table + " VALUES (" + values + ")");
        }
        for (std::size_t column = 0; column < record.size(); ++column)
            whole->bind(static_cast<int>(column) + 1, record[column]);
        runs(*whole, 1);
        if (rowidColumn)
            return;
        // Without a column of its own for the rowid the engine gives one, free, to move from.
        if (!renumber)
            renumber = prepare("UPDATE " + n.table + " SET rowid = ?1 WHERE rowid = ?2");
        renumber->bind(1, Value(placeOf(row)));
        renumber->bind(2, Value(static_cast<std::int64_t>(sqlite3_last_insert_rowid(connection.raw()))));
        renumber->step();
        renumber->reset();
    }

    Connection& connection;
    const Plan& plan;
    int columns;
    int phraseColumn;
    std::optional<int> rowidColumn;
    Steps& steps;
    const std::string& failure;
    std::optional<Statement> plain;
    std::optional<Statement> fresh;
    std::optional<Statement> whole;
    std::optional<Statement> renumber;
};

// A list left empty would make a file that Kivo refuses to open; `where` names the file.
void refuseEmptyList(Connection& connection, const Names& n, const std::string& failure, const std::string& where)
{
    Statement any = connection.prepare("SELECT EXISTS (SELECT 1 FROM " + n.table + ")", failure);
    any.step();
    if (any.integer(0) == 0)
        connection.fail("Nada foi salvo em " + where + ": a lista de " + n.list +
                        " está vazia, e o Kivo não abre um arquivo sem " + n.list + ".");
}

// Lays the schema into the file at `path`, made empty or new: the one place a file is created.
// Its messages name `shown`.
void createPhraseFile(const std::filesystem::path& path, const std::filesystem::path& shown, const std::string& schema)
{
    sqlite3* opened = nullptr;
    const int rc =
        sqlite3_open_v2(utf8(path).c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, gate::vfs());
    const std::unique_ptr<sqlite3, Deleter> db(opened);
    char* error = nullptr;
    if (rc != SQLITE_OK || sqlite3_exec(db.get(), schema.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw StoreError("Não foi possível criar o banco de dados \"" + utf8(shown) + "\".", why, shown);
    }
}

} // namespace

std::uint64_t valueKey(const Value& value)
{
    // Eight bytes at a time, each mixed in by a multiplication, over the kind of value and its
    // bytes: a merge keys every row of a large file.
    constexpr std::uint64_t Prime = 0x9e3779b97f4a7c15;
    std::uint64_t key = 0xcbf29ce484222325 ^ value.raw().index();
    const auto mix = [&key](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (; size >= 8; size -= 8, bytes += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes, 8);
            key = (key ^ word) * Prime;
            key ^= key >> 29;
        }
        std::uint64_t last = size;
        for (std::size_t i = 0; i < size; ++i)
            last = last << 8 | bytes[i];
        key = (key ^ last) * Prime;
        key ^= key >> 29;
    };
    std::visit(
        [&mix](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                mix(v.data(), v.size());
            else if constexpr (std::is_same_v<T, Value::Blob>)
                mix(v.bytes.data(), v.bytes.size());
            else if constexpr (!std::is_same_v<T, std::monostate>)
                mix(&v, sizeof v);
        },
        value.raw());
    return key <= TooLongKey ? key + 2 : key;
}

class PhraseList::Reading {
public:
    // `check` is false only while the file read is being noted.
    Reading(PhraseList& list, bool check = true) : connection(list.database.connection())
    {
        connection.exec("BEGIN");
        if (check) {
            try {
                list.checkUnchanged();
            } catch (...) {
                end();
                throw;
            }
        }
    }
    ~Reading() { end(); }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

private:
    void end() { sqlite3_exec(connection.raw(), "ROLLBACK", nullptr, nullptr, nullptr); }

    Connection& connection;
};

PhraseList::PhraseList(const std::filesystem::path& file) : database(file)
{
    // The oracle's own checks, with its own messages: a file it would refuse is refused here too.
    database.CreateDynaset("Pergs");
    database.CreateDynaset("Resps");
    database.CreateDynaset("Config");
    Connection& connection = database.connection();
    // A save then holds the file's exclusive lock only while it commits, however many rows it
    // writes, so an oracle reading the file meanwhile waits a moment at most.
    connection.exec("PRAGMA cache_spill = OFF");
    for (PhraseTable table : {PhraseTable::Pergs, PhraseTable::Resps}) {
        const Names& n = names(table);
        Shape& shape = shapes[indexOf(table)];
        Statement columns = connection.prepare(
            "SELECT name, pk = 1 AND lower(type) = 'integer' AND "
            "(SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) = 1 FROM pragma_table_info(?1) ORDER BY cid");
        columns.bind(1, Value(n.table));
        int column = 0;
        for (; columns.step(); ++column) {
            const std::string name = columns.column(0).toText().value_or(std::string());
            if (asciiLower(name) == asciiLower(n.column))
                shape.phrase = column;
            else
                shape.others.push_back(name);
            if (columns.integer(1) == 1)
                shape.rowidColumn = column;
        }
        shape.columns = column;
    }
    {
        Reading reading(*this, false);
        known = fingerprint();
    }
    preparing = Preparing(prepared, std::thread(prepare, database.path(), known->file, prepared));
}

PhraseList::Fingerprint PhraseList::fingerprint()
{
    Connection& connection = database.connection();
    Fingerprint now;
    Statement version = connection.prepare("PRAGMA data_version");
    version.step();
    now.dataVersion = version.integer(0);
    // Through the engine's own handle: a second one would drop the locks the engine holds.
    sqlite3_file* handle = nullptr;
    if (sqlite3_file_control(connection.raw(), "main", SQLITE_FCNTL_FILE_POINTER, &handle) == SQLITE_OK && handle &&
        handle->pMethods)
        handle->pMethods->xRead(handle, now.header.data(), static_cast<int>(now.header.size()), 0);
    now.file = fileStamp(database.path());
    return now;
}

void PhraseList::checkUnchanged()
{
    if (!changed && known && fingerprint() == *known)
        return;
    changed = true;
    throw ChangedError("O arquivo " + database.connection().where() +
                       " foi alterado por outro programa depois de lido aqui.");
}

bool PhraseList::settle(std::int64_t version)
{
    Reading reading(*this, false);
    const Fingerprint now = fingerprint();
    if (now.dataVersion != version)
        return false;
    known = now;
    return true;
}

std::optional<FileStamp> PhraseList::finishPreparing()
{
    std::unique_lock lock(prepared->guard);
    prepared->hurry = true;
    prepared->changed.notify_all();
    prepared->changed.wait(lock, [this] { return prepared->checked; });
    return prepared->sound;
}

bool PhraseList::busy() const
{
    return sqlite3_get_autocommit(database.connection().raw()) == 0;
}

PhrasePage PhraseList::read(PhraseTable table, std::optional<std::int64_t> after, std::size_t limit, Keys keys)
{
    PhrasePage read;
    if (limit == 0)
        return read;
    Reading reading(*this);
    try {
        scanRows(database.connection(), names(table), after, [&](std::int64_t rowid, const Value* value) {
            StoredPhrase phrase{rowid, {}, std::nullopt, TooLongKey, value == nullptr};
            if (value) {
                phrase.text = value->toText().value_or(std::string());
                phrase.key = keys == Keys::With ? valueKey(*value) : 0;
                if (!value->isText())
                    phrase.exact = *value;
            }
            read.phrases.push_back(std::move(phrase));
            return read.phrases.size() < limit;
        });
    } catch (const StoreError& error) {
        read.failure = error;
    }
    return read;
}

std::int64_t PhraseList::count(PhraseTable table)
{
    Statement counting = database.connection().prepare("SELECT count(*) FROM " + names(table).table);
    counting.step();
    return counting.integer(0);
}

PhraseList::Preparing::Preparing(std::shared_ptr<Prepared> state, std::thread thread)
    : state(std::move(state)), thread(std::move(thread))
{
}

PhraseList::Preparing& PhraseList::Preparing::operator=(Preparing&& other) noexcept
{
    stop();
    state = std::move(other.state);
    thread = std::move(other.thread);
    return *this;
}

void PhraseList::Preparing::stop() noexcept
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard lock(state->guard);
        state->stopping = true;
        if (state->working)
            sqlite3_interrupt(state->working);
        state->changed.notify_all();
    }
    thread.join();
}

void PhraseList::prepare(const std::filesystem::path& file, FileStamp stamp, const std::shared_ptr<Prepared>& into)
{
    // Few runs keep little memory; a file whose rowids lie apart is read when they are wanted.
    constexpr std::size_t MostRuns = 4096;
    // While a window is new, its first keys keep the machine to themselves.
    constexpr auto Moment = std::chrono::milliseconds(300);
    const auto tell = [&into](std::size_t list, std::vector<RowidRun> runs, bool usable) {
        std::lock_guard lock(into->guard);
        into->runs[list] = usable ? std::optional(std::move(runs)) : std::nullopt;
        into->read[list] = true;
        into->changed.notify_all();
    };
    std::size_t told = 0;
    std::optional<FileStamp> sound;
    try {
        // Opened as the editor's own is: through a read-only one, the engine's check passes over
        // what the file's rules say of its records.
        Connection own(file);
        const auto stopped = [&into] {
            std::lock_guard lock(into->guard);
            return into->stopping;
        };
        // Shown while it works, so that stopping interrupts it.
        struct Working {
            Prepared& state;
            Working(Prepared& state, sqlite3* db) : state(state)
            {
                std::lock_guard lock(state.guard);
                state.working = db;
            }
            ~Working()
            {
                std::lock_guard lock(state.guard);
                state.working = nullptr;
            }
        } working(*into, own.raw());
        // Both tasks read each page once, in order: a cache would only hold memory.
        own.exec("PRAGMA cache_size = 16");
        for (PhraseTable table : {PhraseTable::Pergs, PhraseTable::Resps}) {
            if (stopped())
                break;
            if (table == PhraseTable::Resps) {
                std::unique_lock lock(into->guard);
                into->changed.wait_for(lock, Moment, [&into] { return into->hurry || into->stopping; });
            }
            std::vector<RowidRun> runs;
            Statement rowids = own.prepare("SELECT rowid FROM " + names(table).table + " ORDER BY rowid");
            std::optional<std::int64_t> previous;
            bool usable = fileStamp(file) == stamp;
            while (usable && rowids.step()) {
                const std::int64_t rowid = rowids.integer(0);
                // Rowids out of their order are damage, which the file's own reading then tells.
                usable = !previous || rowid > *previous;
                if (previous && ordered(rowid) - ordered(*previous) == 1)
                    ++runs.back().count;
                else
                    runs.push_back({rowid, 1});
                previous = rowid;
                usable = usable && runs.size() <= MostRuns;
            }
            // Read as the file was at its opening, and as it still is.
            tell(told++, std::move(runs), usable && fileStamp(file) == stamp);
        }
        if (!stopped() && !findDamage(own) && fileStamp(file) == stamp)
            sound = stamp;
    } catch (...) {
        // Whatever stopped it, what was not done is done where it is wanted, as without this.
    }
    while (told < 2)
        tell(told++, {}, false);
    std::lock_guard lock(into->guard);
    into->sound = sound;
    into->checked = true;
    into->changed.notify_all();
}

void PhraseList::appendRowids(PhraseTable table, std::optional<std::int64_t> after, LargeVector<std::int64_t>& rowids)
{
    const Names& n = names(table);
    Connection& connection = database.connection();
    Reading reading(*this);
    {
        const std::size_t list = indexOf(table);
        std::unique_lock lock(prepared->guard);
        prepared->hurry = true;
        prepared->changed.notify_all();
        prepared->changed.wait(lock, [this, list] { return prepared->read[list]; });
        if (prepared->runs[list]) {
            for (const RowidRun& run : *prepared->runs[list]) {
                for (std::int64_t i = 0; i < run.count; ++i) {
                    const std::int64_t rowid = rowidAt(ordered(run.first) + static_cast<std::uint64_t>(i));
                    if (!after || rowid > *after)
                        rowids.push_back(rowid);
                }
            }
            return;
        }
    }
    Statement rest =
        connection.prepare("SELECT rowid FROM " + n.table + (after ? " WHERE rowid > ?1" : "") + " ORDER BY rowid",
                           "Erro ao ler a tabela " + n.table + " de " + connection.where());
    if (after)
        rest.bind(1, Value(*after));
    while (rest.step())
        rowids.push_back(rest.integer(0));
}

std::vector<StoredKey> PhraseList::keys(PhraseTable table)
{
    Reading reading(*this);
    std::vector<StoredKey> keys;
    scanRows(database.connection(), names(table), std::nullopt, [&keys](std::int64_t rowid, const Value* value) {
        keys.push_back({rowid, value ? valueKey(*value) : TooLongKey});
        return true;
    });
    return keys;
}

std::vector<Value> PhraseList::record(PhraseTable table, std::int64_t rowid)
{
    const Names& n = names(table);
    Connection& connection = database.connection();
    Reading reading(*this);
    Statement read = connection.prepare("SELECT * FROM " + n.table + " WHERE rowid = ?1",
                                        "Erro ao ler a tabela " + n.table + " de " + connection.where());
    read.bind(1, Value(rowid));
    if (!read.step())
        connection.fail("Erro ao ler a tabela " + n.table + " de " + connection.where() + ": o registro " +
                        std::to_string(rowid) + " não está mais lá.");
    std::vector<Value> record;
    for (int column = 0; column < read.columnCount(); ++column)
        record.push_back(read.column(column));
    return record;
}

const std::vector<std::string>& PhraseList::otherColumns(PhraseTable table) const
{
    return shapes[indexOf(table)].others;
}

void PhraseList::save(EditedTable& pergs, EditedTable& resps, const SaveProgress& progress)
{
    Connection& connection = database.connection();
    const std::string failure = "Não foi possível gravar no banco de dados " + connection.where();
    if (sqlite3_db_readonly(connection.raw(), "main") == 1)
        connection.fail(failure + ": " + connection.readOnlyReason() + ".");

    const std::pair<EditedTable*, PhraseTable> lists[] = {{&pergs, PhraseTable::Pergs}, {&resps, PhraseTable::Resps}};
    std::vector<Plan> plans;
    std::int64_t version = 0;
    std::array<std::vector<Index>, 2> stuck;
    for (bool saved = false; !saved;) {
        plans.clear();
        std::size_t writing = 0;
        try {
            const std::optional<FileStamp> sound = finishPreparing();
            const bool checked = sound && *sound == fileStamp(database.path());
            Transaction transaction(connection, checked ? Transaction::Check::Done : Transaction::Check::Whole);
            // Another program's save, in place or by putting another file at the path: what the
            // editor read is no longer what the file holds, and writing over it would lose that save.
            checkUnchanged();
            version = known->dataVersion;
            std::uint64_t total = 0;
            for (const auto& [table, which] : lists) {
                plans.push_back(planSave(connection, *table, names(which), failure, stuck[indexOf(which)]));
                total += plans.back().steps();
            }
            Steps steps(progress, total);
            for (; writing < plans.size(); ++writing) {
                const Shape& shape = shapes[writing];
                PlanWriter(connection, plans[writing], shape.columns, shape.phrase, shape.rowidColumn, steps, failure)
                    .write();
                refuseEmptyList(connection, *plans[writing].names, failure, connection.where());
            }
            transaction.commit();
            saved = true;
        } catch (const Unmovable& found) {
            // Each round fixes one more row, of a list that has only so many.
            stuck[writing].push_back(found.row);
        }
    }
    for (Plan& plan : plans) {
        LargeVector<std::int64_t>& rowids = plan.layout.rowids;
        rowids.resize(plan.table->size());
        plan.table->saved(std::move(rowids));
    }
    // The save has moved rowids, and written the file with the engine alone: checked sound, it
    // stays so.
    const bool settled = settle(version);
    std::lock_guard lock(prepared->guard);
    prepared->runs = {};
    if (settled)
        prepared->sound = known->file;
}

void PhraseList::saveCopy(const EditedTable& pergs, const EditedTable& resps, const std::filesystem::path& to,
                          const std::filesystem::path& shown, const std::string& schema, const SaveProgress& progress)
{
    Connection& from = database.connection();
    // One reading of the file, checked first, for the whole copy.
    Reading reading(*this);
    const std::pair<const EditedTable*, PhraseTable> lists[] = {{&pergs, PhraseTable::Pergs},
                                                                {&resps, PhraseTable::Resps}};
    std::uint64_t total = 0;
    std::vector<std::optional<std::int64_t>> lastSlots;
    for (const auto& [table, which] : lists) {
        const Names& n = names(which);
        const auto& slots = table->slotRowids();
        lastSlots.push_back(slots.empty() ? std::nullopt : std::optional(slots.back()));
        // The whole table's count, which the engine keeps at hand: the slots are every row up to the last.
        Statement rows = from.prepare("SELECT count(*) FROM " + n.table);
        rows.step();
        total += table->size() + static_cast<std::uint64_t>(rows.integer(0)) - slots.size();
    }
    Steps steps(progress, total);

    createPhraseFile(to, shown, schema);
    Connection copy(to);
    // A file made anew, put in its place only once whole: a copy cut short is thrown away, and
    // needs no journal to be rolled back, whose syncs would slow every page written.
    copy.exec("PRAGMA journal_mode = OFF");
    const std::string where = "\"" + utf8(shown) + "\"";
    const std::string failure = "Não foi possível gravar no banco de dados " + where;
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

    for (std::size_t l = 0; l < 2; ++l) {
        const EditedTable& table = *lists[l].first;
        const Names& n = names(lists[l].second);
        const std::string unreadable = "Erro ao ler a tabela " + n.table + " de " + from.where();
        // Stepped on while the rows come in the file's order, sought afresh where they do not.
        Statement stored = from.prepare(
            "SELECT rowid, " + n.column + " FROM " + n.table + " WHERE rowid >= ?1 ORDER BY rowid", unreadable);
        std::optional<std::int64_t> at;
        // The table is new: the engine numbers its rows from 1, appending each.
        Statement insert = copy.prepare("INSERT INTO " + n.table + " (" + n.column + ") VALUES (?1)", failure);
        const auto put = [&](const Value& value) {
            insert.bind(1, value);
            insert.step();
            insert.reset();
            steps.next();
        };
        const auto tooLong = [&](std::size_t row) {
            from.fail("Nada foi salvo: a frase " + std::to_string(row + 1) + " da lista de " + n.list + " de " +
                      from.where() +
                      " é longa demais para ser lida, e só pode ficar onde está. Remova-a, ou salve no próprio "
                      "arquivo.");
        };
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (std::optional<Value> phrase = table.newPhrase(i)) {
                put(*phrase);
                continue;
            }
            const std::optional<std::int64_t> source = table.source(i);
            if (!source)
                from.fail(unreadable + ": a frase " + std::to_string(i + 1) + " não tem valor a gravar.");
            if (table.fixed(i))
                tooLong(i);
            try {
                if (!at || *at >= *source || !stored.step() || stored.integer(0) != *source) {
                    stored.reset();
                    stored.bind(1, Value(*source));
                    if (!stored.step() || stored.integer(0) != *source)
                        from.fail(unreadable + ": a frase " + std::to_string(i + 1) + " não está mais lá.");
                }
                at = source;
                put(stored.column(1));
            } catch (const TooLongError&) {
                tooLong(i);
            }
        }
        stored.reset();
        std::size_t row = table.size();
        scanRows(from, n, lastSlots[l], [&](std::int64_t, const Value* value) {
            if (!value)
                tooLong(row);
            put(*value);
            ++row;
            return true;
        });
        refuseEmptyList(copy, n, failure, where);
    }
    transaction.commit();
}

} // namespace kivo::store
