/*
 * Presents one list of a phrase file as a table that grows as it is read. Rows come from the store
 * in pages, or as rowids alone whose texts textOf() fetches once they are needed, so a cell being
 * painted may set off a read. Edits go through the undo stack; setRow(), placeRows(), takeRows()
 * and shiftRows() change the rows and tell the view, recording no step themselves. readRowids and
 * readKeys follow the file's order while rows follows the user's, and saved() brings them together
 * again. A change by another program or an unreadable row is remembered in `changed` or
 * `readFailure`, and no further page is then asked for.
 */
#include "PhraseModel.h"

#include "Commands.h"

#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QMimeData>
#include <QPalette>
#include <QStringDecoder>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace kivo::editor {

// The limit counts UTF-8 bytes, not letters, and a phrase of exactly the limit passes: "ação" has
// 4 letters but takes 6 bytes.
std::optional<QString> phraseRefusal(const QString& text)
{
    const auto bytes = static_cast<std::size_t>(text.toUtf8().size());
    if (bytes <= store::MaxPhraseBytes)
        return std::nullopt;
    return QStringLiteral("A frase é longa demais: tem %1 bytes, e o Kivo guarda frases de até %2 bytes.")
        .arg(bytes)
        .arg(store::MaxPhraseBytes);
}

// An empty text is blank too, since all_of() holds over an empty range; firstBlankRow() relies on
// it to find rows with nothing written.
bool isBlank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

QString rowNoun(store::PhraseTable table)
{
    return table == store::PhraseTable::Pergs ? QStringLiteral("A pergunta") : QStringLiteral("A resposta");
}

QString tooLongText()
{
    return QStringLiteral("(frase longa demais para ler: fica como está no arquivo)");
}

const QString PhraseModel::RowsMimeType = QStringLiteral("application/x-kivo-frases-linhas");

// Counts code points, not UTF-16 units: an emoji stored as a surrogate pair counts as one, while a
// combining mark written apart from its letter counts by itself.
int phraseLength(const QString& text)
{
    return static_cast<int>(text.toUcs4().size());
}

namespace {

// The search key of one character alone: marks dropped from its compatibility decomposition, the
// rest case folded, as the whole text's key is made of its characters' keys.
QString characterKey(QStringView character)
{
    // Decomposing has to come first, as a precomposed letter carries no separate mark to drop: "É"
    // becomes "E" and U+0301, the mark goes, and folding leaves "e". A mark alone ends with an
    // empty key.
    const QString decomposed = character.toString().normalized(QString::NormalizationForm_KD);
    QString key;
    for (const QChar c : decomposed) {
        if (!c.isMark())
            key.append(c);
    }
    return key.toCaseFolded();
}

// Every character of 16 bits with the key it has, worked out once: a search looks at millions.
class CharacterKeys {
public:
    CharacterKeys()
    {
        for (std::size_t c = 0; c < single.size(); ++c) {
            const QChar character(static_cast<char16_t>(c));
            // Half a pair is no character. Its entry stays 0 and unflagged, so fold() and append()
            // must test for surrogates before they trust `single`.
            if (character.isSurrogate())
                continue;
            const QString key = characterKey(QStringView(&character, 1));
            // Nearly all characters fit the flat table. The ligature "ﬁ", whose key is the two
            // letters "fi", and a combining mark, whose key is empty, go to the map.
            if (key.size() == 1) {
                single[c] = key[0].unicode();
            } else {
                longer[c] = true;
                others.emplace(static_cast<char16_t>(c), key);
            }
        }
    }
    // `key` made the key of `text`, in the buffer it has.
    void fold(QStringView text, QString& key) const
    {
        // The quick path writes one unit for each unit of text, so the buffer can be sized
        // beforehand. It stops at the first character that breaks this one-to-one match; the
        // buffer is then cut to what was written, or leftovers would stay in the key, and append()
        // does the rest. `text` must not be a view of `key`, which is overwritten here.
        key.resize(text.size());
        QChar* out = key.data();
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (longer[c] || QChar::isSurrogate(c))
                break;
            out[i] = QChar(single[c]);
        }
        key.resize(i);
        append(key, text.mid(i));
    }

private:
    void append(QString& key, QStringView text) const
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            // A whole pair is keyed as one character and its second half skipped. A lone half
            // matches none of the branches and adds nothing to the key.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                key += characterKey(text.mid(i, 2));
                ++i;
            } else if (longer[c]) {
                // The constructor flags a character and stores its key together, so at() finds an
                // entry for each one flagged.
                key += others.at(c);
            } else if (!QChar::isSurrogate(c)) {
                key += QChar(single[c]);
            }
        }
    }

private:
    // The key's single unit, indexed by the character. It stays 0 for surrogates and for
    // characters flagged in `longer`, so it means nothing for those.
    std::array<char16_t, 0x10000> single{};
    // Characters whose key is not one character: none, or more.
    std::array<bool, 0x10000> longer{};
    std::unordered_map<char16_t, QString> others;
};

const CharacterKeys& characterKeys()
{
    // Built at the first search and only read after that. The tables take some 192 KiB, which
    // static storage keeps off the stack.
    static const CharacterKeys keys;
    return keys;
}

// Whether a phrase, given as text or as its UTF-8 bytes, holds `key` by searchKey(); the buffers
// serve every phrase, so that a search through millions makes nothing anew for each.
class KeyMatcher {
public:
    // `key` must already have been through searchKey(), since only the phrase is folded here. An
    // empty key would be found in every phrase, so find() turns it away first.
    explicit KeyMatcher(const QString& key) : key(key) {}
    bool holds(QStringView phrase)
    {
        characterKeys().fold(phrase, folded);
        return QStringView(folded).contains(key);
    }
    bool holds(std::string_view utf8)
    {
        // UTF-8 gives at most one UTF-16 unit a byte (the two bytes of "ç" make one, four bytes
        // make a pair), so the buffer starts at the byte count and is cut to where the decoder
        // stopped.
        decoded.resize(static_cast<qsizetype>(utf8.size()));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QChar* end =
            decoder.appendToBuffer(decoded.data(), QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
        decoded.resize(end - decoded.constData());
        return holds(QStringView(decoded));
    }

private:
    // Held by reference, so the string must outlive the matcher, as the local one in find() does.
    const QString& key;
    // Apart from `decoded`, because the UTF-8 overload passes a view of that buffer to be folded
    // into this one.
    QString folded;
    QString decoded;
};

} // namespace

// What the user types and what a phrase holds pass through the same folding, so "Ação" and "acao"
// both become "acao" and match. A text of marks alone gives an empty key.
QString searchKey(const QString& text)
{
    QString key;
    characterKeys().fold(text, key);
    return key;
}

// A page holds at least one row: with a limit of 0 an empty page would not count as short, allRead
// would never be set, and the loop in readToEnd() would not end. storedCount is asked of the file
// once here, and saved() keeps it up to date.
PhraseModel::PhraseModel(store::PhraseList& list, store::PhraseTable table, QUndoStack& undo, int pageSize,
                         QObject* parent)
    : QAbstractTableModel(parent), list(list), which(table), undo(undo),
      pageSize(static_cast<std::size_t>(std::max(pageSize, 1))), storedCount(list.count(table))
{
    if (moreToRead())
        readMore(this->pageSize);
}

// Only the rows placed so far, which may be fewer than the file has; totalCount() gives the whole
// number.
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
    const auto at = static_cast<std::size_t>(index.row());
    // This may read a page and so settle the row's `unread` and `tooLong`, which is why it comes
    // before either is looked at.
    const QString& text = textOf(at);
    const Row& row = rows[at];
    // A row that cannot be read shows so in its place, apart from the phrases: too long, or left
    // unread in a file that another program changed.
    const bool unreadable = row.tooLong || (row.unread && changed);
    if (unreadable) {
        if (role == Qt::FontRole) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        if (role == Qt::ForegroundRole)
            return QPalette().brush(QPalette::Disabled, QPalette::Text);
        // A row unreadable without being too long is so because `changed` is set, which is what
        // lets the second branch use it.
        if (role == Qt::ToolTipRole)
            return row.tooLong ? QStringLiteral("Esta frase passa de %1 bytes, o mais longo que o editor lê. Ela fica "
                                                "como está no arquivo; pode ser removida.")
                                     .arg(store::MaxPhraseBytes)
                               : QString::fromStdString(changed->text());
    }
    if (index.column() == LengthColumn) {
        if (role == Qt::DisplayRole && !unreadable)
            return phraseLength(text);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::DisplayRole && unreadable)
        return row.tooLong ? tooLongText() : QStringLiteral("(não lida: o arquivo foi alterado por outro programa)");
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
    const Row& row = rows[static_cast<std::size_t>(index.row())];
    // An unreadable row only loses editing; it can still be selected and dragged.
    const bool readable = !row.tooLong && !(row.unread && changed);
    return index.column() == PhraseColumn && readable ? flags | Qt::ItemIsEditable : flags;
}

// The row itself is not touched here: pushing the step onto the undo stack carries the edit out.
// Text equal to the present one succeeds without leaving a step, and an empty text is accepted, to
// be found later by firstBlankRow().
bool PhraseModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != PhraseColumn || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
        !(flags(index) & Qt::ItemIsEditable))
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
    return !parent.isValid() && moreToRead();
}

void PhraseModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        readMore(pageSize);
}

// Reading ends for good with the whole list read, and halts at damage or at another program's
// change. While the list is busy it only waits, and the answer may be true again afterwards.
bool PhraseModel::moreToRead() const
{
    return !allRead && !readFailure && !changed && !list.busy();
}

// Fetches just the rowids of what is left, so that even a huge list gets its full number of rows
// without loading their texts.
void PhraseModel::readToEnd()
{
    if (!moreToRead())
        return;
    const std::size_t known = readRowids.size();
    readRowids.reserve(std::max(known, static_cast<std::size_t>(std::max<qint64>(storedCount, 0))));
    try {
        list.appendRowids(which, readRowids.empty() ? std::nullopt : std::optional(readRowids.back()), readRowids);
    } catch (const store::ChangedError& error) {
        // A read that fails midway may have added some rowids already. They are taken off again,
        // since each rowid past `known` must have a row placed for it.
        readRowids.resize(known);
        stopReading(error);
        return;
    } catch (const store::StoreError&) {
        // A page that cannot be read: read up to it a page at a time, which tells of it.
        readRowids.resize(known);
        // Ends because each pass reads further, or sets allRead, readFailure or `changed`, and
        // each of these makes moreToRead() false.
        while (moreToRead())
            readMore(pageSize);
        return;
    }
    allRead = true;
    placeFrom(known);
}

// Gives a row without text to each rowid from `known` on. With 256 rowids known, 1000 now held and
// 258 rows in the list because two were typed, the 744 new ones become rows 258 to 1001. Their
// keys stay 0 until take() fills them in.
void PhraseModel::placeFrom(std::size_t known)
{
    if (readRowids.size() == known)
        return;
    readKeys.resize(readRowids.size(), 0);
    const int first = static_cast<int>(rows.size());
    rows.reserve(rows.size() + readRowids.size() - known);
    beginInsertRows({}, first, first + static_cast<int>(readRowids.size() - known) - 1);
    for (std::size_t i = known; i < readRowids.size(); ++i) {
        Row& row = rows.emplace_back();
        row.source = readRowids[i];
        row.generation = generation;
        row.sourced = true;
        row.unread = true;
    }
    endInsertRows();
}

// The way to a row's text wherever it may still be unread. It is const yet fills in the row and
// its neighbours. When reading is barred the row stays unread and its text is whatever it had, so
// callers to whom that matters check `unread` afterwards.
const QString& PhraseModel::textOf(std::size_t row) const
{
    // A view painting while a save is under way waits for it to be done.
    if (rows[row].unread && !changed && !list.busy())
        readTexts(row, pageSize);
    return rows[row].text;
}

void PhraseModel::take(Row& row, const store::StoredPhrase& stored) const
{
    row.text = QString::fromStdString(stored.text);
    row.tooLong = stored.tooLong;
    row.unread = false;
    // Text whose bytes would not come back from what is shown keeps them, as a BLOB or Null does.
    // Bytes that are not UTF-8 read as U+FFFD, so only a text with that character may not come back.
    std::optional<store::Value> exact = stored.exact;
    // A stray byte FF reads as U+FFFD, which would be written back as EF BF BD; the bytes differ,
    // so the original is kept. A phrase that truly holds U+FFFD comes back the same and needs
    // nothing kept.
    if (!exact && row.text.contains(QChar::ReplacementCharacter) && row.text.toStdString() != stored.text)
        exact = store::Value(stored.text);
    if (exact) {
        kept.push_back({std::move(exact), {}});
        // The place in `kept` counted from 1, so that 0 can mean nothing is kept. Copies of the
        // row carry the same number and share the entry.
        row.kept = static_cast<std::uint32_t>(kept.size());
    }
    // Keys lie beside the rowids in the file's order, not beside the rows, which may have been
    // moved. The binary search needs readRowids to go up.
    const auto slot = std::lower_bound(readRowids.begin(), readRowids.end(), row.source);
    if (slot != readRowids.end() && *slot == row.source)
        readKeys[static_cast<std::size_t>(slot - readRowids.begin())] = stored.key;
}

// Reads a page starting at this row and shares it out among the unread rows near it. The store
// reads after a given rowid, so the row's own is lowered by one to include it; the smallest rowid
// cannot be lowered without overflow and reads from the start instead.
void PhraseModel::readTexts(std::size_t row, std::size_t limit) const
{
    const std::int64_t from = rows[row].source;
    store::PhrasePage page;
    try {
        page = list.read(
            which, from == std::numeric_limits<std::int64_t>::min() ? std::nullopt : std::optional(from - 1), limit);
    } catch (const store::ChangedError& error) {
        stopReading(error);
        return;
    }
    // The rows still unread lie in the file's order, except those moved since; both go up by rowid.
    std::size_t at = row;
    // Rows typed or already read may stand between unread ones, so the walk covers twice the page
    // and no more. A row it misses stays unread until textOf() is asked for it.
    const std::size_t end = std::min(rows.size(), row + 2 * limit);
    for (const auto& stored : page.phrases) {
        // Both sides advance together. With rows of rowids 10, 11 and 12, where 11 was already
        // read, the page's 10 fills the first, its 11 finds the walk waiting at 12 and is passed
        // over, so an edit there is not overwritten, and its 12 fills the last.
        while (at < end && (!rows[at].unread || rows[at].source < stored.rowid))
            ++at;
        if (at == end)
            break;
        if (rows[at].source == stored.rowid) {
            take(rows[at], stored);
            ++at;
        }
    }
    if (!rows[row].unread)
        return;
    // The row itself could not be read: it reads as nothing, and nothing more is saved into the file.
    rows[row].unread = false;
    // The first damage found is the one reported; later ones do not replace it.
    if (readFailure)
        return;
    // How many rowids come before this one in the file's order: for rowids 1, 2 and 5, a failure
    // at 5 gives 2, and the message speaks of number 3.
    const auto before = std::lower_bound(readRowids.begin(), readRowids.end(), from) - readRowids.begin();
    setDamage(before, page.failure ? *page.failure
                                   : store::StoreError("Ela foi apagada do arquivo \"" + store::utf8(list.file()) +
                                                           "\" por outro programa.",
                                                       {}, list.file()));
    // Told once the view has done painting, whose reading found it.
    QMetaObject::invokeMethod(const_cast<PhraseModel*>(this), &PhraseModel::tellDamage, Qt::QueuedConnection);
}

Message PhraseModel::damage() const
{
    return readFailure ? messageOf(*readFailure) : Message();
}

Message PhraseModel::changedElsewhere() const
{
    return changed ? messageOf(*changed) : Message();
}

void PhraseModel::setDamage(qint64 before, const store::StoreError& why) const
{
    readable = before;
    // Named by its place in the file's order, the rows read before it counted.
    readFailure = store::StoreError(
        QStringLiteral("%1 %2 não pode ser lida. ").arg(rowNoun(which)).arg(before + 1).toStdString(), why);
}

// Only the first change is kept and told. The signal is queued because the reading that finds the
// change may be happening inside a paint, and the view should not be altered in the middle of it.
void PhraseModel::stopReading(const store::ChangedError& error) const
{
    if (changed)
        return;
    changed = error;
    QMetaObject::invokeMethod(
        const_cast<PhraseModel*>(this),
        [this] { emit const_cast<PhraseModel*>(this)->changedOutside(changedElsewhere()); }, Qt::QueuedConnection);
}

// The value a save has to write for the row, or nothing when the file already holds it under the
// row's own rowid. It throws rather than let a row whose text was never read be written as an
// empty phrase.
std::optional<store::Value> PhraseModel::newPhrase(std::size_t row) const
{
    const Row& at = rows[row];
    if (current(at) && !at.written)
        return std::nullopt;
    if (at.unread)
        textOf(row);
    const std::string named = QStringLiteral("%1 %2 ").arg(rowNoun(which)).arg(row + 1).toStdString();
    if (changed && at.unread)
        throw store::StoreError(named + "não pode ser lida: ", *changed);
    // A row that failed to read has been marked as read with no text, so nothing in the row itself
    // tells it from an empty phrase; the failure stops them all.
    if (readFailure)
        throw *readFailure;
    if (at.tooLong && !at.written)
        throw store::StoreError(named + "era longa demais para ler, e o último salvamento a tirou do arquivo: ela "
                                        "não pode voltar. Remova-a de novo.");
    return valueOf(static_cast<int>(row));
}

// The other columns to be written along with a row that has lost its place in the file. A current
// row gives null, its record being still there; keptRecord() answers for current rows as well.
const std::vector<store::Value>* PhraseModel::record(std::size_t row) const
{
    const Row& at = rows[row];
    const Kept* stored = keptOf(at);
    return current(at) || !stored || stored->record.empty() ? nullptr : &stored->record;
}

// A phrase too long was never loaded, so it can survive a save only by staying in the file as it
// is.
bool PhraseModel::fixed(std::size_t row) const
{
    return rows[row].tooLong && current(rows[row]);
}

void PhraseModel::readMore(std::size_t limit)
{
    store::PhrasePage page;
    try {
        page = list.read(which, readRowids.empty() ? std::nullopt : std::optional(readRowids.back()), limit);
    } catch (const store::ChangedError& error) {
        stopReading(error);
        return;
    }
    // A short page marks the end. A list of 512 rows read 256 at a time needs a third, empty page
    // before this becomes true.
    allRead = !page.failure && page.phrases.size() < limit;
    if (!page.phrases.empty()) {
        const int first = static_cast<int>(rows.size());
        beginInsertRows({}, first, first + static_cast<int>(page.phrases.size()) - 1);
        for (const auto& stored : page.phrases) {
            // The rowid and its key go in before take(), which looks the rowid up.
            readRowids.push_back(stored.rowid);
            readKeys.push_back(stored.key);
            Row& row = rows.emplace_back();
            row.source = stored.rowid;
            row.generation = generation;
            row.sourced = true;
            take(row, stored);
        }
        endInsertRows();
    }
    if (page.failure) {
        // The rows before it stay, to be edited; the view asks for no more.
        setDamage(readCount(), *page.failure);
        emit refused(damage());
    }
}

// Searches from the row after `after` to the last one placed, then the part of the file not yet
// placed, then from the top down to `after` itself. It answers -1 both when nothing matches and
// when the search is stopped.
int PhraseModel::find(const QString& text, int after, const SearchProgress& progress)
{
    const QString key = searchKey(text);
    if (key.isEmpty())
        return -1;
    KeyMatcher matcher(key);
    const qint64 total = std::max<qint64>(totalCount(), 1);
    qint64 looked = 0;
    // Told every so many rows; false once the person has stopped the search.
    const auto onward = [&](qint64 rows) {
        const qint64 before = looked;
        looked += rows;
        // Calls progress only when the count crosses a multiple of 4096: going from 4095 to 4096
        // does, from 4096 to 4097 does not, and a full page always does.
        return !progress || before / 4096 == looked / 4096 || progress(looked, total);
    };
    const auto within = [&](int from, int to) {
        for (int row = from; row < to; ++row) {
            if (!rows[static_cast<std::size_t>(row)].tooLong &&
                matcher.holds(QStringView(textOf(static_cast<std::size_t>(row)))))
                return row;
            // -2 says the search must end here, while -1 lets it go on to the next stretch. Once
            // the file has changed, unread rows would only show as empty.
            if (changed || !onward(1))
                return -2;
        }
        return -1;
    };
    const int count = rowCount();
    // A match is returned as it is, and max() turns the -2 of a stopped search into the -1 callers
    // know.
    if (const int found = within(std::max(after + 1, 0), count); found != -1)
        return std::max(found, -1);
    // The rows not read yet are looked through a page at a time, and read only up to a match.
    if (moreToRead()) {
        constexpr std::size_t SearchPage = 4096;
        std::optional<std::int64_t> last = readRowids.empty() ? std::nullopt : std::optional(readRowids.back());
        // The places of the rows passed, kept to be placed, not read again, once a row has the text.
        store::LargeVector<std::int64_t> passed;
        passed.reserve(static_cast<std::size_t>(std::max<qint64>(unreachedCount(), 0)));
        for (bool more = true; more;) {
            store::PhrasePage page;
            try {
                page = list.read(which, last, SearchPage, store::PhraseList::Keys::Without);
            } catch (const store::ChangedError& error) {
                stopReading(error);
                return -1;
            }
            for (const auto& stored : page.phrases) {
                // Noted before the test, so the matching row is the last one in `passed` and, once
                // placed, the last row of the model. Without a match nothing is placed and the
                // model stays as it was.
                passed.push_back(stored.rowid);
                if (!stored.tooLong && matcher.holds(std::string_view(stored.text))) {
                    const std::size_t known = readRowids.size();
                    readRowids.insert(readRowids.end(), passed.begin(), passed.end());
                    placeFrom(known);
                    return static_cast<int>(rows.size()) - 1;
                }
            }
            if (!onward(static_cast<qint64>(page.phrases.size())))
                return -1;
            more = !page.failure && page.phrases.size() == SearchPage;
            if (!page.phrases.empty())
                last = page.phrases.back().rowid;
        }
    }
    return std::max(within(0, std::min(after + 1, count)), -1);
}

// The difference between rows and rowids read is what unsaved edits added or removed. With 1000
// stored, 256 read and 259 rows in the list, the total is 1003.
qint64 PhraseModel::totalCount() const
{
    return storedCount + static_cast<qint64>(rows.size()) - static_cast<qint64>(readRowids.size());
}

// Visits the placed rows as edited, then the rest straight from the file without adding them to
// the model. It may throw after some phrases were visited, so the caller must be ready to discard
// what it has gathered.
void PhraseModel::forEachPhrase(const std::function<void(const QString&)>& visit) const
{
    // A list with a row that cannot be read would come out short, or invented.
    const auto refuse = [this](std::size_t row) {
        if (changed)
            throw *changed;
        if (readFailure)
            throw *readFailure;
        if (rows[row].tooLong)
            throw store::StoreError(QStringLiteral("%1 %2 é longa demais para ler: não há como escrevê-la.")
                                        .arg(rowNoun(which))
                                        .arg(row + 1)
                                        .toStdString());
    };
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const QString& text = textOf(row);
        if (rows[row].unread || rows[row].tooLong || readFailure)
            refuse(row);
        visit(text);
    }
    // Even when every placed row was good, the rows after them can no longer be read, and stopping
    // here quietly would pass a part off as the whole.
    if (changed || readFailure)
        refuse(0);
    if (allRead)
        return;
    std::optional<std::int64_t> after = readRowids.empty() ? std::nullopt : std::optional(readRowids.back());
    // Goes on counting from the placed rows, so that an error names the phrase by its place in the
    // whole list.
    std::size_t row = rows.size();
    for (;;) {
        const auto page = list.read(which, after, pageSize);
        for (const auto& stored : page.phrases) {
            if (stored.tooLong)
                throw store::StoreError(QStringLiteral("%1 %2 é longa demais para ler: não há como escrevê-la.")
                                            .arg(rowNoun(which))
                                            .arg(row + 1)
                                            .toStdString());
            visit(QString::fromStdString(stored.text));
            ++row;
        }
        if (page.failure)
            throw *page.failure;
        if (page.phrases.size() < pageSize)
            return;
        after = page.phrases.back().rowid;
    }
}

// Here and in the three methods below, `edited` carries the first row touched and how many rows
// now stand there, which is 0 after a removal.
void PhraseModel::setRow(int row, Row value)
{
    rows[static_cast<std::size_t>(row)] = std::move(value);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit edited(row, 1);
}

void PhraseModel::placeRows(int row, std::vector<Row> added)
{
    if (added.empty())
        return;
    const int count = static_cast<int>(added.size());
    beginInsertRows({}, row, row + count - 1);
    rows.insert(rows.begin() + row, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
    emit edited(row, count);
}

// Hands the rows over whole, so that placeRows() can put them back later. `count` must be at least
// 1, as a removal told to the view cannot be empty.
std::vector<PhraseModel::Row> PhraseModel::takeRows(int row, int count)
{
    // Rows taken out may come back after a save has given their rowids to others: read them now.
    for (int i = row; i < row + count; ++i)
        rowAt(i);
    beginRemoveRows({}, row, row + count - 1);
    const auto first = rows.begin() + row;
    std::vector<Row> taken(std::make_move_iterator(first), std::make_move_iterator(first + count));
    rows.erase(first, first + count);
    endRemoveRows();
    emit edited(row, 0);
    return taken;
}

bool PhraseModel::isTooLong(int row) const
{
    const auto at = static_cast<std::size_t>(row);
    // An unread row does not know yet whether it is too long; reading it settles that.
    textOf(at);
    return rows[at].tooLong;
}

// Moves a block by one row, so `by` is -1 or 1 and there must be a row on that side to change
// places with. In A B C D, moving B C up gives B C A D, and moving them down gives A D B C. The
// view is told the destination as counted before the move, hence first + count when the row above
// goes below.
void PhraseModel::shiftRows(int first, int count, int by)
{
    // What moves is read, so that a merge can find it by what it holds.
    for (int row = std::min(first, first + by); row < std::max(first + count, first + count + by); ++row)
        textOf(static_cast<std::size_t>(row));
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
    return current(at) ? std::optional(at.source) : std::nullopt;
}

// True while the file still has this row's very value, with neither an edit nor a later save in
// between.
bool PhraseModel::holdsSource(int row) const
{
    const Row& at = rows[static_cast<std::size_t>(row)];
    return current(at) && !at.written;
}

// The value as the file would store it: the exact one kept by take() while the row is unedited,
// otherwise its text. It gives nothing when the text is not known, so an unread phrase is not
// mistaken for an empty one.
std::optional<store::Value> PhraseModel::valueOf(int row) const
{
    const Row& at = rows[static_cast<std::size_t>(row)];
    if (at.unread || at.tooLong)
        return std::nullopt;
    if (const Kept* stored = keptOf(at); stored && stored->exact && !at.written)
        return stored->exact;
    return store::Value(at.text.toStdString());
}

const std::vector<store::Value>* PhraseModel::keptRecord(int row) const
{
    const Kept* stored = keptOf(rows[static_cast<std::size_t>(row)]);
    return stored && !stored->record.empty() ? &stored->record : nullptr;
}

// The row made ready to leave the list: its text is read and, where the table has other columns,
// their values are kept with it, since its rowid may not lead to them after the next save.
const PhraseModel::Row& PhraseModel::rowAt(int row) const
{
    const auto at = static_cast<std::size_t>(row);
    textOf(at);
    Row& taken = rows[at];
    // Its other columns, which its source alone keeps until the next save.
    if (current(taken) && !taken.tooLong && !list.otherColumns(which).empty() &&
        (!taken.kept || kept[taken.kept - 1].record.empty()) && !changed) {
        try {
            std::vector<store::Value> record = list.record(which, taken.source);
            if (taken.kept) {
                // The entry may already hold the exact value, so the record joins it rather than
                // taking a new one.
                kept[taken.kept - 1].record = std::move(record);
            } else {
                kept.push_back({std::nullopt, std::move(record)});
                taken.kept = static_cast<std::uint32_t>(kept.size());
            }
        } catch (const store::ChangedError& error) {
            stopReading(error);
        } catch (const store::StoreError&) {
            // A record that cannot be read stays where it is until a save moves it.
        }
    }
    return taken;
}

PhraseModel::Row PhraseModel::writtenRow(const QString& text)
{
    Row row;
    row.text = text;
    row.written = true;
    return row;
}

// Keeps the row's source and kept entry, so an edited phrase remains tied to its stored row and
// other columns; asText() starts a new row from the text alone.
PhraseModel::Row PhraseModel::rewritten(Row row, const QString& text)
{
    row.text = text;
    row.written = true;
    row.unread = false;
    row.tooLong = false;
    return row;
}

PhraseModel::Row PhraseModel::asText(const Row& row)
{
    return writtenRow(row.text);
}

int PhraseModel::firstBlankRow() const
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only rows written since the last save count. A blank phrase that was already in the file
        // does not hold up a save.
        if (rows[i].written && isBlank(rows[i].text))
            return static_cast<int>(i);
    }
    return -1;
}

// Ties the rows to the file as just saved; `rowids` must hold one for each row, in the order of
// the list.
void PhraseModel::saved(store::LargeVector<std::int64_t> rowids)
{
    // Has to come before readRowids is replaced, as the total depends on its old size. Afterwards
    // rows and rowids are equal in number, so the total stays the same.
    storedCount = totalCount();
    readRowids = std::move(rowids);
    // Rows kept outside the list, by the history or the clipboard, no longer know where their
    // stored values are: the save may have deleted them or given their rowids to other rows.
    generation = (generation + 1) % Generations;
    readKeys.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        // Worked out while `written` still stands, because it decides between the text and the
        // exact value kept. An unread row gives no value and gets key 0 until take() reads it.
        const auto value = valueOf(static_cast<int>(i));
        readKeys[i] = row.tooLong ? store::TooLongKey : value ? store::valueKey(*value) : 0;
        // What was kept belongs to the phrase as it was before the edit. Left in place, it would
        // be taken for the row's value as soon as `written` is cleared below.
        if (row.written)
            row.kept = 0;
        row.source = readRowids[i];
        row.generation = generation;
        row.sourced = true;
        row.written = false;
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
    // The view gives an index for each selected cell, so a row may come once per column. Sorting
    // brings the repeats together, which unique() needs to remove them.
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
    // The address is only compared, never followed. Data cut short fails the status test and
    // carries no rows.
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
    // A negative row means the drop fell on no particular place, and the rows then go to the end.
    moveRowsTo(draggedRows(*this, data), row < 0 ? rowCount() : row);
    // The move is made here; told that nothing was dropped, the view does not go on to take the
    // dragged rows out as a plain drag would.
    return false;
}

// `target` is a gap between rows, counted before anything moves, from 0 above the first to
// rowCount() below the last.
bool PhraseModel::moveRowsTo(const QList<int>& moving, int target)
{
    auto runs = runsOf(moving);
    if (runs.empty() || target < 0 || target > rowCount())
        return false;
    // A single block dropped inside itself or at its own edges would not move: for rows 3 to 5
    // that is any target from 3 to 6. Several blocks go on even then, since the drop gathers them.
    if (runs.size() == 1 && target >= runs.front().first && target <= runs.front().first + runs.front().count)
        return false;
    undo.push(new MoveRowsTo(*this, std::move(runs), target));
    return true;
}

} // namespace kivo::editor
