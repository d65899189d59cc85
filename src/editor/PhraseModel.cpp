/*
 * Shows one table of a phrase file as an editable Qt table, read a page at a time. `rows` is the
 * list as edited, while `readRowids` holds the rowids read so far in the file's order; further
 * reading goes on from the last of them. setData() and drops only push steps on the shared undo
 * stack, and setRow(), insertRows(), takeRows() and shiftRows() make the changes and emit
 * edited(). A row may be known by its rowid alone until textOf() reads its text. After a failed
 * read no more is fetched, and text() and forEachPhrase() throw, so a list with a gap is not
 * passed off as whole.
 */
#include "PhraseModel.h"

#include "Commands.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QUndoStack>

#include <algorithm>
#include <limits>

namespace kivo::editor {

// The limit is on UTF-8 bytes, not letters: "não" counts 4. A phrase of exactly the limit is
// accepted.
std::optional<QString> phraseRefusal(const QString& text)
{
    const auto bytes = static_cast<std::size_t>(text.toUtf8().size());
    if (bytes <= store::MaxPhraseBytes)
        return std::nullopt;
    return QStringLiteral("A frase é longa demais: tem %1 bytes, e o Kivo guarda frases de até %2 bytes.")
        .arg(bytes)
        .arg(store::MaxPhraseBytes);
}

bool isBlank(const QString& text)
{
    // An empty text is blank too, as all_of() is true of an empty range.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

QString rowNoun(store::PhraseTable table)
{
    return table == store::PhraseTable::Pergs ? QStringLiteral("A pergunta") : QStringLiteral("A resposta");
}

const QString PhraseModel::RowsMimeType = QStringLiteral("application/x-kivo-frases-linhas");

int phraseLength(const QString& text)
{
    // Counts code points, so a character outside the basic plane, two units in a QString, counts
    // as one.
    return static_cast<int>(text.toUcs4().size());
}

QString searchKey(const QString& text)
{
    // Compatibility decomposition splits a letter from its accents, the loop drops the marks, and
    // folding evens out case: "Ação" becomes "acao". Phrase and searched text must both pass
    // through here to be comparable.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            key.append(c);
    }
    return key.toCaseFolded();
}

// The page is kept at one row or more: with a limit of 0 no page could come out shorter than
// asked, which is how readMore() recognises the end.
PhraseModel::PhraseModel(store::PhraseList& list, store::PhraseTable table, QUndoStack& undo, int pageSize,
                         QObject* parent)
    : QAbstractTableModel(parent), list(list), which(table), undo(undo),
      pageSize(static_cast<std::size_t>(std::max(pageSize, 1))), storedCount(list.count(table))
{
    fetchMore({});
}

int PhraseModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int PhraseModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return which == store::PhraseTable::Pergs ? 2 : 1;
}

QVariant PhraseModel::data(const QModelIndex& index, int role) const
{
    // Turns away an index that is invalid, out of range or from another model before it is used to
    // reach into `rows`.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // May read a page from the file, even while the view paints, when this row is known only by
    // its rowid.
    const QString& text = textOf(static_cast<std::size_t>(index.row()));
    if (index.column() == LengthColumn) {
        if (role == Qt::DisplayRole)
            return phraseLength(text);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text;
    return {};
}

QVariant PhraseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == LengthColumn)
        return QStringLiteral("Letras");
    return which == store::PhraseTable::Pergs ? QStringLiteral("Pergunta") : QStringLiteral("Resposta");
}

Qt::ItemFlags PhraseModel::flags(const QModelIndex& index) const
{
    // Rows are dropped between rows, never onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const Qt::ItemFlags flags =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    return index.column() == PhraseColumn ? flags | Qt::ItemIsEditable : flags;
}

bool PhraseModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != PhraseColumn || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const QString text = value.toString();
    if (const auto refusal = phraseRefusal(text)) {
        emit refused(*refusal);
        return false;
    }
    // An unchanged text is accepted without a step, so closing an editor untouched does not make
    // the document unsaved.
    if (text != phrase(index.row()))
        undo.push(new EditPhrase(*this, index.row(), text));
    return true;
}

bool PhraseModel::canFetchMore(const QModelIndex& parent) const
{
    // A failed read ends the fetching for good; otherwise the view would keep asking for the same
    // unreadable page.
    return !parent.isValid() && !allRead && readFailure.isEmpty();
}

void PhraseModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        readMore(pageSize);
}

// Makes the remaining rows known by their rowids alone, which spares reading their texts until
// they are needed.
void PhraseModel::readToEnd()
{
    if (!canFetchMore({}))
        return;
    const std::size_t known = readRowids.size();
    readRowids.reserve(std::max(known, static_cast<std::size_t>(std::max<qint64>(storedCount, 0))));
    try {
        list.appendRowids(which, readRowids.empty() ? std::nullopt : std::optional(readRowids.back()), readRowids);
    } catch (const store::StoreError&) {
        // A page that cannot be read: read up to it a page at a time, which tells of it.
        readRowids.resize(known);
        while (canFetchMore({}))
            readMore(pageSize);
        return;
    }
    allRead = true;
    // Nothing was added, and beginInsertRows() must not be given a range that ends before it
    // starts.
    if (readRowids.size() == known)
        return;
    const int first = static_cast<int>(rows.size());
    rows.reserve(rows.size() + readRowids.size() - known);
    // `rows` and `readRowids` differ in size after edits. With 258 rows, 256 rowids known and 1000
    // in the end, the 744 new rows are 258 to 1001.
    beginInsertRows({}, first, first + static_cast<int>(readRowids.size() - known) - 1);
    for (std::size_t i = known; i < readRowids.size(); ++i)
        rows.push_back({QString(), readRowids[i], generation, true});
    endInsertRows();
}

const QString& PhraseModel::textOf(std::size_t row) const
{
    if (rows[row].unread)
        readTexts(row, pageSize);
    return rows[row].text;
}

void PhraseModel::readTexts(std::size_t row, std::size_t limit) const
{
    // list.read() starts after the rowid given, so one less includes this row; the smallest rowid
    // has no predecessor and reads from the start.
    const std::int64_t from = *rows[row].source;
    const auto page = list.read(
        which, from == std::numeric_limits<std::int64_t>::min() ? std::nullopt : std::optional(from - 1), limit);
    // The rows still unread lie in the file's order, except those moved since; both go up by rowid.
    std::size_t at = row;
    // Bounds the search for the page's rows: for row 1000 and a limit of 256, it stops before row
    // 1512.
    const std::size_t end = std::min(rows.size(), row + 2 * limit);
    for (const auto& stored : page.phrases) {
        // Both sides go up by rowid, so rows already read or with a smaller rowid can be passed
        // for good. A stored phrase with no match here was moved or removed, and is skipped.
        while (at < end && (!rows[at].unread || *rows[at].source < stored.rowid))
            ++at;
        if (at == end)
            break;
        if (*rows[at].source == stored.rowid) {
            rows[at].text = QString::fromStdString(stored.text);
            rows[at].unread = false;
            ++at;
        }
    }
    if (!rows[row].unread)
        return;
    // The row itself could not be read: it reads as nothing, and nothing more is saved into the file.
    rows[row].unread = false;
    if (!readFailure.isEmpty())
        return;
    // Counts the rowids before this one: for 10, 20 and 30, a failure at 20 gives 1, and the
    // message names the second row.
    const auto before = std::lower_bound(readRowids.begin(), readRowids.end(), from) - readRowids.begin();
    setDamage(before, page.failure ? QString::fromStdString(*page.failure)
                                   : QStringLiteral("Ela foi apagada do arquivo \"%1\" por outro programa.")
                                         .arg(QString::fromStdString(store::utf8(list.file()))));
    // Told once the view has done painting, whose reading found it.
    QMetaObject::invokeMethod(const_cast<PhraseModel*>(this), &PhraseModel::tellDamage, Qt::QueuedConnection);
}

void PhraseModel::setDamage(qint64 before, const QString& why) const
{
    readable = before;
    // Named by its place in the file's order, the rows read before it counted.
    readFailure = QStringLiteral("%1 %2 não pode ser lida. %3").arg(rowNoun(which)).arg(before + 1).arg(why);
}

std::string PhraseModel::text(std::size_t row) const
{
    // Must come before the check, since reading this text may itself discover the damage. An
    // earlier failure elsewhere in the list throws as well.
    const QString& phrase = textOf(row);
    if (!readFailure.isEmpty())
        throw store::StoreError(readFailure.toStdString());
    return phrase.toStdString();
}

void PhraseModel::readMore(std::size_t limit)
{
    auto page = list.read(which, readRowids.empty() ? std::nullopt : std::optional(readRowids.back()), limit);
    // A page shorter than asked is the end. With 512 phrases and pages of 256, it takes a third,
    // empty page to find that out.
    allRead = !page.failure && page.phrases.size() < limit;
    if (!page.phrases.empty()) {
        const int first = static_cast<int>(rows.size());
        beginInsertRows({}, first, first + static_cast<int>(page.phrases.size()) - 1);
        for (auto& stored : page.phrases) {
            rows.push_back({QString::fromStdString(stored.text), stored.rowid, generation});
            readRowids.push_back(stored.rowid);
        }
        endInsertRows();
    }
    if (page.failure) {
        // The rows before it stay, to be edited; the view asks for no more.
        setDamage(readCount(), QString::fromStdString(*page.failure));
        emit refused(readFailure);
    }
}

// Searches the rows after `after`, then the part of the file not yet read, then from the top
// through `after` itself, so a sole match is found again. With -1 it starts at the top.
int PhraseModel::find(const QString& text, int after)
{
    const QString key = searchKey(text);
    if (key.isEmpty())
        return -1;
    const auto holds = [&key](const QString& phrase) { return searchKey(phrase).contains(key); };
    // Taken before more rows are read, as the unread phrases will be numbered from here.
    const int count = rowCount();
    for (int row = std::max(after + 1, 0); row < count; ++row) {
        if (holds(phrase(row)))
            return row;
    }
    // The rows not read yet are looked through a page at a time, and read only up to a match.
    if (canFetchMore({})) {
        constexpr std::size_t SearchPage = 4096;
        std::optional<std::int64_t> last = readRowids.empty() ? std::nullopt : std::optional(readRowids.back());
        std::size_t passed = 0;
        for (bool more = true; more;) {
            const auto page = list.read(which, last, SearchPage);
            for (const auto& stored : page.phrases) {
                if (holds(QString::fromStdString(stored.text))) {
                    // Brings in rows just up to the match. With 256 rows held and 40 phrases
                    // passed, it reads 41 and the match is row 296.
                    readMore(passed + 1);
                    // The second reading may come out shorter than the first, and then there is no
                    // such row to answer with.
                    return rowCount() > count + static_cast<int>(passed) ? count + static_cast<int>(passed) : -1;
                }
                ++passed;
            }
            more = !page.failure && page.phrases.size() == SearchPage;
            if (!page.phrases.empty())
                last = page.phrases.back().rowid;
        }
    }
    for (int row = 0; row <= std::min(after, count - 1); ++row) {
        if (holds(phrase(row)))
            return row;
    }
    return -1;
}

qint64 PhraseModel::totalCount() const
{
    // The stored count corrected by what editing added or removed: 1000 stored, 256 read and 258
    // held make 1002.
    return storedCount + static_cast<qint64>(rows.size()) - static_cast<qint64>(readRowids.size());
}

void PhraseModel::forEachPhrase(const std::function<void(const QString&)>& visit) const
{
    // A list with a row that cannot be read would come out short.
    if (!readFailure.isEmpty())
        throw store::StoreError(readFailure.toStdString());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const QString& text = textOf(row);
        // Damage may come to light midway, after some phrases were visited, so a caller has to
        // discard what it gathered when this throws.
        if (!readFailure.isEmpty())
            throw store::StoreError(readFailure.toStdString());
        visit(text);
    }
    if (allRead)
        return;
    // The rest goes straight from the file to the visitor and is not added to the model, so an
    // export does not fill the view.
    std::optional<std::int64_t> after = readRowids.empty() ? std::nullopt : std::optional(readRowids.back());
    for (;;) {
        const auto page = list.read(which, after, pageSize);
        for (const auto& stored : page.phrases)
            visit(QString::fromStdString(stored.text));
        if (page.failure)
            throw store::StoreError(*page.failure);
        if (page.phrases.size() < pageSize)
            return;
        after = page.phrases.back().rowid;
    }
}

void PhraseModel::setRow(int row, Row value)
{
    rows[static_cast<std::size_t>(row)] = std::move(value);
    // Covers the whole row, because the length column changes along with the text.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit edited(row, 1);
}

void PhraseModel::insertRows(int row, std::vector<Row> added)
{
    // An empty insertion would give beginInsertRows() a last row before the first.
    if (added.empty())
        return;
    const int count = static_cast<int>(added.size());
    beginInsertRows({}, row, row + count - 1);
    rows.insert(rows.begin() + row, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
    emit edited(row, count);
}

std::vector<PhraseModel::Row> PhraseModel::takeRows(int row, int count)
{
    // Rows taken out may come back after a save has given their rowids to others: read them now.
    for (int i = row; i < row + count; ++i)
        textOf(static_cast<std::size_t>(i));
    beginRemoveRows({}, row, row + count - 1);
    const auto first = rows.begin() + row;
    std::vector<Row> taken(std::make_move_iterator(first), std::make_move_iterator(first + count));
    rows.erase(first, first + count);
    endRemoveRows();
    // A count of 0 tells that rows went away at this place and none there is left to show.
    emit edited(row, 0);
    return taken;
}

void PhraseModel::shiftRows(int first, int count, int by)
{
    const auto begin = rows.begin();
    if (by < 0) {
        // The row above the block goes below it.
        beginMoveRows({}, first - 1, first - 1, {}, first + count);
        std::rotate(begin + first - 1, begin + first, begin + first + count);
    } else {
        // Downwards, the row below goes above: for rows 3 and 4, row 5 goes to position 3.
        beginMoveRows({}, first + count, first + count, {}, first);
        std::rotate(begin + first, begin + first + count, begin + first + count + 1);
    }
    endMoveRows();
    emit edited(first + by, count);
}

std::optional<std::int64_t> PhraseModel::source(std::size_t row) const
{
    const Row& at = rows[row];
    // A rowid from before the last save may now belong to another phrase, so a row of an older
    // generation counts as having no stored value.
    return at.generation == generation ? at.source : std::nullopt;
}

const PhraseModel::Row& PhraseModel::rowAt(int row) const
{
    const auto at = static_cast<std::size_t>(row);
    // Read before the row is handed out, since a copy kept elsewhere could not fetch its text
    // later.
    textOf(at);
    return rows[at];
}

int PhraseModel::firstBlankRow() const
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows that still stand for a stored value are passed over, which also keeps this from
        // judging the empty text of a row not read yet.
        if (!source(i) && isBlank(rows[i].text))
            return static_cast<int>(i);
    }
    return -1;
}

void PhraseModel::saved(std::vector<std::int64_t> rowids)
{
    // Worked out before `readRowids` is replaced, as the count depends on the old one.
    storedCount = totalCount();
    readRowids = std::move(rowids);
    // Rows kept outside the list, by the history or the clipboard, no longer know where their
    // stored values are: the save may have deleted them or given their rowids to other rows.
    ++generation;
    // Expects one rowid for each row held, in the same order. Giving them the new generation keeps
    // the rows in the list tied to the file.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].source = readRowids[i];
        rows[i].generation = generation;
    }
}

Qt::DropActions PhraseModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions PhraseModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList PhraseModel::mimeTypes() const
{
    return {RowsMimeType};
}

QMimeData* PhraseModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> dragged;
    for (const QModelIndex& index : indexes)
        dragged.append(index.row());
    // The view gives an index for each cell, so a row with two columns comes twice; sorting lets
    // unique() remove the repeats.
    std::sort(dragged.begin(), dragged.end());
    dragged.erase(std::unique(dragged.begin(), dragged.end()), dragged.end());
    QByteArray encoded;
    QDataStream out(&encoded, QIODevice::WriteOnly);
    // The list it comes from, so that no other list takes its row numbers.
    out << reinterpret_cast<quintptr>(this) << dragged;
    auto* data = new QMimeData;
    data->setData(RowsMimeType, encoded);
    return data;
}

namespace {

// The rows a drag from `model` carries, or none when it comes from elsewhere.
QList<int> draggedRows(const PhraseModel& model, const QMimeData* data)
{
    if (!data || !data->hasFormat(PhraseModel::RowsMimeType))
        return {};
    QDataStream in(data->data(PhraseModel::RowsMimeType));
    quintptr from = 0;
    QList<int> dragged;
    in >> from >> dragged;
    // Row numbers mean something only in the list they were taken from, so a drag from the other
    // list or a broken encoding carries none.
    if (in.status() != QDataStream::Ok || from != reinterpret_cast<quintptr>(&model))
        return {};
    for (int row : dragged) {
        // One row out of range voids the whole drag rather than moving part of it.
        if (row < 0 || row >= model.rowCount())
            return {};
    }
    return dragged;
}

} // namespace

bool PhraseModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                  const QModelIndex& parent) const
{
    return action == Qt::MoveAction && !parent.isValid() && !draggedRows(*this, data).isEmpty();
}

bool PhraseModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                               const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // A negative row means the drop was not between two rows, and the dragged ones then go to the
    // end of those read.
    moveRowsTo(draggedRows(*this, data), row < 0 ? rowCount() : row);
    // The move is made here; told that nothing was dropped, the view does not go on to take the
    // dragged rows out as a plain drag would.
    return false;
}

// `target` is a gap between rows, counted before the move: 0 is the top and rowCount() the end.
bool PhraseModel::moveRowsTo(const QList<int>& moving, int target)
{
    auto runs = runsOf(moving);
    if (runs.empty() || target < 0 || target > rowCount())
        return false;
    // A single run dropped within or at the edge of itself stays put: for rows 3 and 4, targets 3,
    // 4 and 5. Several runs go on, since the drop may bring them together.
    if (runs.size() == 1 && target >= runs.front().first && target <= runs.front().first + runs.front().count)
        return false;
    undo.push(new MoveRowsTo(*this, std::move(runs), target));
    return true;
}

} // namespace kivo::editor
