#include "PhraseModel.h"

#include "Commands.h"

#include <QUndoStack>

#include <algorithm>
#include <limits>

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

int phraseLength(const QString& text)
{
    return static_cast<int>(text.toUcs4().size());
}

QString searchKey(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            key.append(c);
    }
    return key.toCaseFolded();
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
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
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
    if (canFetchMore(parent))
        readMore(pageSize);
}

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
    if (readRowids.size() == known)
        return;
    const int first = static_cast<int>(rows.size());
    rows.reserve(rows.size() + readRowids.size() - known);
    beginInsertRows({}, first, first + static_cast<int>(readRowids.size() - known) - 1);
    for (std::size_t i = known; i < readRowids.size(); ++i)
        rows.push_back({QString(), readRowids[i], true});
    endInsertRows();
}

const QString& PhraseModel::textOf(std::size_t row) const
{
    if (rows[row].unread)
        readTexts(row, pageSize);
    return rows[row].text;
}

void PhraseModel::readTextsOf(std::size_t first, std::size_t last)
{
    for (std::size_t row = first; row < last; ++row) {
        if (rows[row].unread)
            readTexts(row, last - row);
    }
}

void PhraseModel::readTexts(std::size_t row, std::size_t limit) const
{
    const std::int64_t from = *rows[row].source;
    const auto page = list.read(
        which, from == std::numeric_limits<std::int64_t>::min() ? std::nullopt : std::optional(from - 1), limit);
    // The rows still unread lie in the file's order, except those moved since; both go up by rowid.
    std::size_t at = row;
    const std::size_t end = std::min(rows.size(), row + 2 * limit);
    for (const auto& stored : page.phrases) {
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
    const auto before = std::lower_bound(readRowids.begin(), readRowids.end(), from) - readRowids.begin();
    setDamage(before, page.failure ? QString::fromStdString(*page.failure)
                                   : QStringLiteral("Ela foi apagada do arquivo \"%1\" por outro programa.")
                                         .arg(QString::fromStdString(list.file().string())));
    // Told once the view has done painting, whose reading found it.
    QMetaObject::invokeMethod(const_cast<PhraseModel*>(this), &PhraseModel::tellDamage, Qt::QueuedConnection);
}

void PhraseModel::setDamage(qint64 before, const QString& why) const
{
    readable = before;
    // Named by its place in the file's order, the rows read before it counted.
    const QString noun =
        which == store::PhraseTable::Pergs ? QStringLiteral("A pergunta") : QStringLiteral("A resposta");
    readFailure = QStringLiteral("%1 %2 não pode ser lida. %3").arg(noun).arg(before + 1).arg(why);
}

std::string PhraseModel::text(std::size_t row) const
{
    const QString& phrase = textOf(row);
    if (!readFailure.isEmpty())
        throw store::StoreError(readFailure.toStdString());
    return phrase.toStdString();
}

void PhraseModel::readMore(std::size_t limit)
{
    auto page = list.read(which, readRowids.empty() ? std::nullopt : std::optional(readRowids.back()), limit);
    allRead = !page.failure && page.phrases.size() < limit;
    if (!page.phrases.empty()) {
        const int first = static_cast<int>(rows.size());
        beginInsertRows({}, first, first + static_cast<int>(page.phrases.size()) - 1);
        for (auto& stored : page.phrases) {
            rows.push_back({QString::fromStdString(stored.text), stored.rowid});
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

int PhraseModel::find(const QString& text, int after)
{
    const QString key = searchKey(text);
    if (key.isEmpty())
        return -1;
    const auto holds = [&key](const QString& phrase) { return searchKey(phrase).contains(key); };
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
                    readMore(passed + 1);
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
    return storedCount + static_cast<qint64>(rows.size()) - static_cast<qint64>(readRowids.size());
}

void PhraseModel::forEachPhrase(const std::function<void(const QString&)>& visit) const
{
    // A list with a row that cannot be read would come out short.
    if (!readFailure.isEmpty())
        throw store::StoreError(readFailure.toStdString());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const QString& text = textOf(row);
        if (!readFailure.isEmpty())
            throw store::StoreError(readFailure.toStdString());
        visit(text);
    }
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

void PhraseModel::setPhrase(int row, const QString& text)
{
    rows[static_cast<std::size_t>(row)] = {text, std::nullopt};
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit edited(row, 1);
}

void PhraseModel::insertPhrases(int row, const QStringList& texts)
{
    if (texts.isEmpty())
        return;
    // A save may lay every row out again to make room.
    readTextsOf(0, rows.size());
    beginInsertRows({}, row, row + static_cast<int>(texts.size()) - 1);
    std::vector<Row> added;
    added.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        added.push_back({text, std::nullopt});
    rows.insert(rows.begin() + row, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
    emit edited(row, static_cast<int>(texts.size()));
}

QStringList PhraseModel::removePhrases(int row, int count)
{
    readTextsOf(static_cast<std::size_t>(row), rows.size());
    QStringList texts;
    for (int i = row; i < row + count; ++i)
        texts.append(textOf(static_cast<std::size_t>(i)));
    beginRemoveRows({}, row, row + count - 1);
    const auto first = rows.begin() + row;
    rows.erase(first, first + count);
    endRemoveRows();
    emit edited(row, 0);
    return texts;
}

void PhraseModel::shiftRows(int first, int count, int by)
{
    const auto from = static_cast<std::size_t>(by < 0 ? first - 1 : first);
    readTextsOf(from, from + static_cast<std::size_t>(count) + 1);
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

void PhraseModel::saved(std::vector<std::int64_t> rowids)
{
    storedCount = totalCount();
    readRowids = std::move(rowids);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].source = readRowids[i];
}

} // namespace kivo::editor
