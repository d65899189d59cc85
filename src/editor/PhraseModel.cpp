#include "PhraseModel.h"

#include "Commands.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QUndoStack>

#include <algorithm>

namespace kivo::editor {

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
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

const QString PhraseModel::RowsMimeType = QStringLiteral("application/x-kivo-frases-linhas");

int phraseLength(const QString& text)
{
    return static_cast<int>(text.toUcs4().size());
}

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
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QString& text = rows[static_cast<std::size_t>(index.row())].text;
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
    if (text != phrase(index.row()))
        undo.push(new EditPhrase(*this, index.row(), text));
    return true;
}

bool PhraseModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !allRead && readFailure.isEmpty();
}

void PhraseModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    auto page = list.read(which, readRowids.empty() ? std::nullopt : std::optional(readRowids.back()), pageSize);
    allRead = !page.failure && page.phrases.size() < pageSize;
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
        readFailure = QString::fromStdString(*page.failure);
        emit refused(readFailure);
    }
}

qint64 PhraseModel::totalCount() const
{
    return storedCount + static_cast<qint64>(rows.size()) - static_cast<qint64>(readRowids.size());
}

void PhraseModel::forEachPhrase(const std::function<void(const QString&)>& visit) const
{
    // A list with a row that cannot be read would come out short.
    if (!readFailure.isEmpty())
        throw store::StoreError(readFailure.toStdString());
    for (const Row& row : rows)
        visit(row.text);
    if (allRead)
        return;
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
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit edited(row, 1);
}

void PhraseModel::insertRows(int row, std::vector<Row> added)
{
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
    beginRemoveRows({}, row, row + count - 1);
    const auto first = rows.begin() + row;
    std::vector<Row> taken(std::make_move_iterator(first), std::make_move_iterator(first + count));
    rows.erase(first, first + count);
    endRemoveRows();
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
        beginMoveRows({}, first + count, first + count, {}, first);
        std::rotate(begin + first, begin + first + count, begin + first + count + 1);
    }
    endMoveRows();
    emit edited(first + by, count);
}

std::optional<std::int64_t> PhraseModel::source(std::size_t row) const
{
    const Row& at = rows[row];
    return at.generation == generation ? at.source : std::nullopt;
}

int PhraseModel::firstBlankRow() const
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!source(i) && isBlank(rows[i].text))
            return static_cast<int>(i);
    }
    return -1;
}

void PhraseModel::saved(std::vector<std::int64_t> rowids)
{
    storedCount = totalCount();
    readRowids = std::move(rowids);
    // Rows kept outside the list, by the history or the clipboard, no longer know where their
    // stored values are: the save may have deleted them or given their rowids to other rows.
    ++generation;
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
    if (in.status() != QDataStream::Ok || from != reinterpret_cast<quintptr>(&model))
        return {};
    for (int row : dragged) {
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
    moveRowsTo(draggedRows(*this, data), row < 0 ? rowCount() : row);
    // The move is made here; told that nothing was dropped, the view does not go on to take the
    // dragged rows out as a plain drag would.
    return false;
}

bool PhraseModel::moveRowsTo(const QList<int>& moving, int target)
{
    auto runs = runsOf(moving);
    if (runs.empty() || target < 0 || target > rowCount())
        return false;
    if (runs.size() == 1 && target >= runs.front().first && target <= runs.front().first + runs.front().count)
        return false;
    undo.push(new MoveRowsTo(*this, std::move(runs), target));
    return true;
}

} // namespace kivo::editor
