/*
 * Carries out a person's edits on the two phrase lists of one open file, moves phrases through the
 * clipboard and text files, and writes the lists back. Inserting, removing, moving, pasting and
 * importing each become one step pushed on a single undo stack, so one history runs across both
 * lists. The three ways to save first pass refusal(), then run the store's work inside attempt(),
 * which turns its exceptions into a SaveOutcome, and mark the stack clean only once the file is
 * written. When another program wrote the file in the meantime, save() prepares a merge, which it
 * saves at once or hands to the caller for saveMerge().
 */
#include "PhraseDocument.h"

#include "Commands.h"

#include "store/Files.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <limits>
#include <numeric>
#include <utility>

namespace kivo::editor {

// Both models are built on the same list and the same undo stack, so an undo takes back the last
// step whichever of the two lists it touched.
PhraseDocument::PhraseDocument(const QString& file, int pageSize, QObject* parent)
    : QObject(parent), list(store::pathFromUtf8(file.toStdString())),
      pergs(list, store::PhraseTable::Pergs, undo, pageSize), resps(list, store::PhraseTable::Resps, undo, pageSize)
{
}

// Gives the path with forward slashes, as Qt's file classes take it; messages turn it back with
// toNativeSeparators().
QString PhraseDocument::file() const
{
    return QDir::fromNativeSeparators(QString::fromStdString(store::utf8(list.file())));
}

PhraseModel& PhraseDocument::model(store::PhraseTable table)
{
    return table == store::PhraseTable::Pergs ? pergs : resps;
}

namespace {

QString tableName(store::PhraseTable table)
{
    return table == store::PhraseTable::Pergs ? QStringLiteral("Pergs") : QStringLiteral("Resps");
}

// The name a person sees in messages, where tableName() gives the table's name in the file.
QString listName(store::PhraseTable table)
{
    return table == store::PhraseTable::Pergs ? QStringLiteral("Perguntas") : QStringLiteral("Respostas");
}

// The columns beside the phrases, by table, as a person reads them: "Pergs (Categoria, Nota)".
QStringList otherColumns(const store::PhraseList& list)
{
    QStringList tables;
    for (store::PhraseTable table : {store::PhraseTable::Pergs, store::PhraseTable::Resps}) {
        QStringList columns;
        for (const std::string& column : list.otherColumns(table))
            columns.append(QString::fromStdString(column));
        // A table without further columns is left out, so an empty result means that neither table
        // has any, which notice() and saveAs() rely on.
        if (!columns.isEmpty())
            tables.append(QStringLiteral("%1 (%2)").arg(tableName(table), columns.join(QStringLiteral(", "))));
    }
    return tables;
}

// A few phrases, quoted, and how many more there are.
QString quoted(const QStringList& phrases)
{
    if (phrases.isEmpty())
        return QStringLiteral("nenhuma frase");
    constexpr int Shown = 3;
    QStringList shown;
    // Only a phrase of more than 60 UTF-16 units is cut: one of 61 becomes its first 57 and three
    // dots, 60 in all.
    for (const QString& phrase : phrases.mid(0, Shown))
        shown.append(QStringLiteral("«%1»").arg(phrase.size() > 60 ? phrase.left(57) + QStringLiteral("...") : phrase));
    QString words = shown.join(QStringLiteral(", "));
    // With five phrases, three are quoted and " e mais 2" follows.
    if (phrases.size() > Shown)
        words += QStringLiteral(" e mais %1").arg(phrases.size() - Shown);
    return words;
}

} // namespace

std::optional<QString> PhraseDocument::notice() const
{
    const QStringList tables = otherColumns(list);
    if (tables.isEmpty())
        return std::nullopt;
    return QStringLiteral("As tabelas de frases de \"%1\" têm colunas que o editor não mostra: %2. Os valores delas "
                          "ficam nas frases movidas e editadas; as frases novas recebem os valores padrão dessas "
                          "colunas, e \"Salvar como...\" leva só as frases.")
        .arg(QDir::toNativeSeparators(file()), tables.join(QStringLiteral("; ")));
}

void PhraseDocument::insertAfter(PhraseModel& model, int row, const QStringList& texts)
{
    // The new rows go below `row`, so a `row` of -1 puts them at the top of the list.
    undo.push(new InsertPhrases(model, row + 1, texts, QStringLiteral("inserção")));
}

void PhraseDocument::insertEmptyAfter(PhraseModel& model, int row)
{
    // The stack owns the step once it is pushed. emptyRow only remembers which one it was, for
    // settleEmptyRow() to find it again.
    emptyRow = new InsertPhrases(model, row + 1, {QString()}, QStringLiteral("inserção"));
    undo.push(emptyRow);
}

void PhraseDocument::settleEmptyRow(bool withdraw)
{
    // The step is forgotten whatever comes next, so a second call does nothing. The stack may
    // already have deleted it, so until `last` is known the pointer is only compared, never
    // followed.
    InsertPhrases* step = std::exchange(emptyRow, nullptr);
    // Still in the stack, and still its last step: then it is alive and nothing came after it.
    const bool last =
        step && undo.index() > 0 && undo.index() == undo.count() && undo.command(undo.index() - 1) == step;
    // The order matters: insertsOneEmptyRow() follows the pointer, which is sound only when `last`
    // holds. A row that has been written in since stays.
    if (!withdraw || !last || !step->insertsOneEmptyRow())
        return;
    // Must come before undo(), which is when the step acts on it.
    step->dropOnUndo();
    undo.undo();
}

void PhraseDocument::remove(PhraseModel& model, const QList<int>& rows)
{
    // An empty selection pushes nothing, or the history would gain a step that changes nothing.
    if (!rows.isEmpty())
        undo.push(new RemovePhrases(model, runsOf(rows)));
}

// Moves the selected rows up for a negative `by` and down for a positive one. Returns false, with
// nothing pushed, when no row is selected or the block already touches the end of the list it
// would move towards.
bool PhraseDocument::move(PhraseModel& model, const QList<int>& rows, int by)
{
    auto runs = runsOf(rows);
    if (runs.empty())
        return false;
    if (by < 0 && runs.front().first == 0)
        return false;
    // The row below the last one read may still be in the file.
    while (by > 0 && runs.back().first + runs.back().count >= model.rowCount() && model.canFetchMore({}))
        model.fetchMore({});
    // Checked again once the model has nothing more to fetch. With 10 rows and a last run of two
    // starting at row 8, 8 + 2 reaches 10, so no row is left below to trade places with.
    if (by > 0 && runs.back().first + runs.back().count >= model.rowCount())
        return false;
    undo.push(new MoveRows(model, std::move(runs), by));
    return true;
}

namespace {

// The rows of the runs, in order, as the list holds them.
std::vector<PhraseModel::Row> rowsIn(const PhraseModel& model, const std::vector<RowRun>& runs)
{
    std::vector<PhraseModel::Row> rows;
    for (const RowRun& run : runs) {
        for (int row = run.first; row < run.first + run.count; ++row)
            rows.push_back(model.rowAt(row));
    }
    return rows;
}

} // namespace

void PhraseDocument::copy(const PhraseModel& model, const QList<int>& rows)
{
    // The rows are kept as the model holds them, beside the plain text given to the clipboard,
    // because the text alone would lose their stored values.
    clipped = rowsIn(model, runsOf(rows));
    QStringList lines;
    for (const PhraseModel::Row& row : clipped)
        lines.append(row.text);
    clippedFrom = model.table();
    // pasteAfter() compares the clipboard with this text to tell whether the kept rows are still
    // what was copied last.
    clippedText = lines.join(QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(clippedText);
}

void PhraseDocument::cut(PhraseModel& model, const QList<int>& rows)
{
    // Without this, copy() would replace the clipboard and the kept rows with nothing.
    if (rows.isEmpty())
        return;
    // Copied before the removal, while the row numbers still point at these rows.
    copy(model, rows);
    undo.push(new RemovePhrases(model, runsOf(rows), QStringLiteral("recorte")));
}

// Pastes the kept rows when the clipboard still holds the text that copy() put there, else each
// line of its text that is not blank as a phrase. Returns why nothing was pasted, or nothing once
// the step is pushed.
std::optional<QString> PhraseDocument::pasteAfter(PhraseModel& model, int row)
{
    const QString text = QGuiApplication::clipboard()->text();
    std::vector<PhraseModel::Row> pasted;
    if (!clipped.empty() && text == clippedText) {
        // A copy, so the same rows can be pasted again, and turning them into text below leaves
        // the kept ones as they were.
        pasted = clipped;
        // A stored value belongs to the list it was read from.
        if (clippedFrom != model.table()) {
            for (PhraseModel::Row& each : pasted)
                each = PhraseModel::asText(each);
        }
    } else {
        for (QStringView line : QStringView(text).split(u'\n')) {
            // Text with Windows line ends splits at the line feed alone: "a\r\nb" gives "a\r" and
            // "b", and the carriage return would otherwise become part of the phrase.
            if (line.endsWith(u'\r'))
                line.chop(1);
            // Also passes over the empty piece that a final line break leaves after the split.
            if (isBlank(line.toString()))
                continue;
            // One refused line ends the whole paste; as nothing has been pushed yet, the list
            // stays as it was.
            if (const auto refusal = phraseRefusal(line.toString()))
                return QStringLiteral("%1 Nada foi colado.").arg(*refusal);
            pasted.push_back(PhraseModel::writtenRow(line.toString()));
        }
    }
    if (pasted.empty())
        return QStringLiteral("Não há frases para colar: recorte ou copie linhas antes.");
    undo.push(new InsertPhrases(model, row + 1, std::move(pasted), QStringLiteral("colagem")));
    return std::nullopt;
}

void PhraseDocument::duplicate(PhraseModel& model, const QList<int>& rows)
{
    const auto runs = runsOf(rows);
    if (runs.empty())
        return;
    // All the copies go together below the last selected row: with rows 2, 3 and 7 selected, three
    // new rows start at row 8.
    undo.push(new InsertPhrases(model, runs.back().first + runs.back().count, rowsIn(model, runs),
                                QStringLiteral("duplicação")));
}

// Reads the whole file before touching the list, so a bad line, a read error or a cancel leaves
// the list unchanged, and a full import is a single undo step.
PhraseDocument::Imported PhraseDocument::importAfter(PhraseModel& model, int row, const QString& path,
                                                     const Progress& progress)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.").arg(shown, in.errorString())};
    constexpr qint64 ReportEvery = qint64{1} << 16;
    const qint64 total = in.size();
    qint64 reported = 0;
    // The store's limit goes to the reader, so an overlong line comes back as TooLong instead of
    // as text.
    TextLines lines(in, static_cast<qint64>(store::MaxPhraseBytes));
    QStringList phrases;
    // How to mend a file that none of the encodings reads.
    const QString asUtf8 = QStringLiteral(" Salve-o como texto em UTF-8 (no Bloco de Notas: \"Salvar como\", "
                                          "Codificação \"UTF-8\") e importe-o de novo. Nada foi importado.");
    for (TextLines::Line line = lines.next(); line.kind != TextLines::Line::Kind::End; line = lines.next()) {
        // Built before the switch, so that the refusals below name the line the reader has just
        // given.
        const QString at = QStringLiteral("Linha %1 de \"%2\": ").arg(lines.lineNumber()).arg(shown);
        switch (line.kind) {
        case TextLines::Line::Kind::TooLong:
            return {at +
                    QStringLiteral("a frase passa de %1 bytes, o mais longo que o Kivo guarda. Nada foi importado.")
                        .arg(store::MaxPhraseBytes)};
        case TextLines::Line::Kind::Nul:
            return {at +
                    (lines.looksLikeUtf16()
                         ? QStringLiteral("o arquivo parece estar em UTF-16 sem a marca que o diz (BOM), que o "
                                          "Kivo não adivinha.")
                         : QStringLiteral("há um caractere nulo (NUL), que não é texto.")) +
                    asUtf8};
        case TextLines::Line::Kind::Undecodable:
            return {at + QStringLiteral("o texto não é %1 válido.").arg(encodingName(lines.encoding())) + asUtf8};
        case TextLines::Line::Kind::Mixed:
            return {at + QStringLiteral("o arquivo mistura UTF-8 com outra codificação.") + asUtf8};
        // A failure of the device has no line to blame, so the message names the file alone.
        case TextLines::Line::Kind::ReadError:
            return {QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.").arg(shown, in.errorString())};
        case TextLines::Line::Kind::Text:
        case TextLines::Line::Kind::End:
            break;
        }
        if (!isBlank(line.text)) {
            if (const auto refusal = phraseRefusal(line.text))
                return {at + *refusal + QStringLiteral(" Nada foi importado.")};
            phrases.append(line.text);
        }
        // Progress is told about every 64 KiB, not at each line. After a report at byte 70000 the
        // next comes at the first line that ends at 135536 or beyond.
        if (progress && lines.position() - reported >= ReportEvery) {
            reported = lines.position();
            // A false answer from the caller cancels the import: the result carries no message and
            // nothing is pushed.
            if (!progress(reported, total))
                return {};
        }
    }
    // Reached by an empty file and by one with only blank lines.
    if (phrases.isEmpty())
        return {QStringLiteral("O arquivo \"%1\" não tem nenhuma frase.").arg(shown)};
    const Imported imported{std::nullopt, static_cast<int>(phrases.size()), lines.encoding()};
    undo.push(new InsertPhrases(model, row + 1, phrases, QStringLiteral("importação")));
    return imported;
}

std::optional<Message> PhraseDocument::exportTo(const PhraseModel& model, const QString& path) const
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed export
    // leaves a file already at `path` as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("Não foi possível criar o arquivo \"%1\": %2.").arg(path, out.errorString());
    try {
        model.forEachPhrase([&](const QString& phrase) {
            // One phrase a line: a line break inside a phrase is written as a space.
            QString line = phrase;
            // The pair goes first: replacing the single characters before it would turn one
            // Windows line break into two spaces.
            line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
            out.write(line.toUtf8());
            out.write("\n", 1);
        });
    } catch (const store::StoreError& error) {
        out.cancelWriting();
        return messageOf(error, {}, QStringLiteral("\nNada foi exportado."));
    }
    // commit() also fails when an earlier write() did, which is why the writes above go unchecked.
    if (!out.commit())
        return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(path, out.errorString());
    return std::nullopt;
}

// Looks for what must keep the lists from being written, and returns the first reason found, or
// nothing when a save may go on. It only reads the models, so each way of saving calls it before
// touching a file.
std::optional<PhraseDocument::SaveOutcome> PhraseDocument::refusal()
{
    using Kind = SaveOutcome::Kind;
    // Writing could only make a damaged file worse.
    for (const PhraseModel* model : {&pergs, &resps}) {
        if (const Message damage = model->damage(); !damage.isEmpty())
            return SaveOutcome{.kind = Kind::Refused,
                               .message = QStringLiteral("Nada foi salvo: ") + damage.text,
                               .details = damage.details};
    }
    // The oracle refuses a file whose first phrase it cannot read.
    for (PhraseModel* model : {&pergs, &resps}) {
        // rowCount() is asked first, as an empty list has no row 0.
        if (model->rowCount() > 0 && model->isTooLong(0))
            return SaveOutcome{
                // The model and the row go along with the text, so the caller can lead the person
                // to the phrase.
                Kind::Refused,
                QStringLiteral("%1 1 é longa demais para ler, e o Kivo não abre um arquivo cuja primeira "
                               "frase ele não lê: mova-a para baixo ou remova-a. Nada foi salvo.")
                    .arg(rowNoun(model->table())),
                model, 0};
    }
    // The oracle would spell nothing for a phrase without a word.
    for (PhraseModel* model : {&pergs, &resps}) {
        const int blank = model->firstBlankRow();
        if (blank < 0)
            continue;
        // Rows count from 0 and the message from 1, so row 4 is told as 5.
        return SaveOutcome{Kind::Refused,
                           QStringLiteral("%1 %2 está em branco: escreva nela uma frase ou remova-a. Nada foi salvo.")
                               .arg(rowNoun(model->table()))
                               .arg(blank + 1),
                           model, blank};
    }
    return std::nullopt;
}

namespace {

PhraseDocument::SaveOutcome outcomeOf(PhraseDocument::SaveOutcome::Kind kind, Message message)
{
    return {.kind = kind, .message = std::move(message.text), .details = std::move(message.details)};
}

// What a save by the store comes to: nothing once it is done, else why it is not.
std::optional<PhraseDocument::SaveOutcome> attempt(const std::function<void()>& saving)
{
    using Kind = PhraseDocument::SaveOutcome::Kind;
    // The two narrower errors are caught before StoreError; after it, a cancel or a changed file
    // would come out as a plain refusal. Exceptions of other types pass through.
    try {
        saving();
    } catch (const store::ChangedError& error) {
        return outcomeOf(Kind::ChangedElsewhere,
                         messageOf(error, {}, QStringLiteral(" Nada foi salvo, e as alterações continuam na janela.")));
    } catch (const store::SaveCancelled& error) {
        return outcomeOf(Kind::Cancelled, messageOf(error));
    } catch (const store::StoreError& error) {
        return outcomeOf(Kind::Refused, messageOf(error));
    }
    return std::nullopt;
}

} // namespace

// Writes the lists to the open file. If another program changed the file, nothing is written over
// it blindly: the merge is saved at once when the phrases are the same there, else it travels in
// the outcome for the caller to decide on.
PhraseDocument::SaveOutcome PhraseDocument::save(const store::SaveProgress& progress)
{
    using Kind = SaveOutcome::Kind;
    if (auto refused = refusal())
        return std::move(*refused);
    if (auto failed = attempt([&] { list.save(pergs, resps, progress); })) {
        // A change to the look alone, as the wizard's save makes, never keeps the phrases out.
        if (failed->kind == Kind::ChangedElsewhere) {
            auto merge = prepareMerge();
            // When the file cannot be read for a merge, prepareMerge() gives a Message instead,
            // and the outcome goes back as ChangedElsewhere without a merge.
            if (auto* ready = std::get_if<Merge>(&merge)) {
                if (!ready->phrasesChanged)
                    return saveMerge(*ready, progress);
                // Moved out of the local variant, so that it outlives this call until the caller
                // passes it to saveMerge().
                failed->merge = std::make_shared<Merge>(std::move(*ready));
            }
        }
        return std::move(*failed);
    }
    undo.setClean();
    return {};
}

std::optional<Message> PhraseDocument::save()
{
    const SaveOutcome outcome = save(store::SaveProgress());
    // Any other kind is told, Merged included, so a returned message does not by itself mean that
    // the save failed.
    if (outcome.kind == SaveOutcome::Kind::Saved)
        return std::nullopt;
    return outcome.told();
}

std::optional<QString> PhraseDocument::readOnly() const
{
    // Each is tried as a save would try it, so the answer holds for whoever runs the editor.
    const QFileInfo info(file());
    // ExistingOnly keeps the test from creating a file that is gone, and ReadWrite alone does not
    // truncate the one that is there.
    if (!QFile(info.filePath()).open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return QStringLiteral("O arquivo \"%1\" é somente leitura: as alterações não podem ser salvas nele. Use "
                              "\"Salvar como...\" para guardá-las em um arquivo novo.")
            .arg(QDir::toNativeSeparators(info.filePath()));
    // The engine writes its journal beside the file while it saves.
    QTemporaryFile probe(info.absoluteDir().filePath(QStringLiteral(".kivo-XXXXXX")));
    // The probe deletes itself when it goes out of scope, so the folder is left as it was.
    if (!probe.open())
        return QStringLiteral("A pasta \"%1\" é somente leitura: as alterações não podem ser salvas no arquivo "
                              "\"%2\", que está nela. Use \"Salvar como...\" para guardá-las em outra pasta.")
            .arg(QDir::toNativeSeparators(info.absolutePath()), info.fileName());
    return std::nullopt;
}

// Builds a new file from the schema and the two lists, puts it in the place of `path`, and then
// makes it the file the editor works on. Until replaceFile() succeeds, whatever was at `path`
// stays as it was.
PhraseDocument::SaveOutcome PhraseDocument::saveAs(const QString& path, const store::SaveProgress& progress)
{
    using Kind = SaveOutcome::Kind;
    if (auto refused = refusal())
        return std::move(*refused);
    QFile schema(QStringLiteral(":/db/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        return {Kind::Refused, QStringLiteral("Não foi possível ler a estrutura de um arquivo de frases.")};
    const QFileInfo target(path);
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    // Made whole beside its place, then put there in one step.
    QString made;
    {
        // Made in the target's own folder, so that putting it in place need not cross from one
        // volume to another.
        QTemporaryFile reserved(target.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX").arg(target.fileName())));
        if (!reserved.open())
            return {Kind::Refused,
                    QStringLiteral("Não foi possível criar o arquivo \"%1\": %2.").arg(shown, reserved.errorString())};
        // The file must outlast this block, which ends only to release the handle; from there on
        // the guard below removes it.
        reserved.setAutoRemove(false);
        made = reserved.fileName();
        // Its close() keeps the handle open until it goes, and Windows moves no file held open.
    }
    // Removes the unfinished copy on each early return below, until it is dismissed.
    auto leftover = qScopeGuard([&made] { QFile::remove(made); });
    // As any new file of the user's, or as the file it replaces.
    QFile::setPermissions(made, target.exists()
                                    ? target.permissions()
                                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const std::filesystem::path to = store::pathFromUtf8(target.absoluteFilePath().toStdString());
    const std::filesystem::path copy = store::pathFromUtf8(made.toStdString());
    if (auto failed = attempt([&] { list.saveCopy(pergs, resps, copy, to, schema.readAll().toStdString(), progress); }))
        return std::move(*failed);
    const std::error_code error = store::replaceFile(copy, to);
    if (error)
        return {Kind::Refused, QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.")
                                   .arg(shown, QString::fromStdString(error.message()))};
    // The copy now is the target, so there is nothing left to remove.
    leftover.dismiss();
    // Read before `list` is replaced below: the new file has only the phrases, and asking it would
    // find no other columns to tell about.
    const QStringList left = otherColumns(list);
    // The editor goes on with the copy, where the rows lie at 1, 2, 3... in order.
    try {
        // If opening throws, the assignment never happens: the editor stays on the old file and
        // the undo stack is not marked clean, though the new file is already written.
        list = store::PhraseList(to);
    } catch (const store::StoreError& opening) {
        return outcomeOf(
            Kind::Refused,
            messageOf(
                opening,
                QStringLiteral("As frases foram salvas em \"%1\", mas o editor não conseguiu abri-lo.\n").arg(shown)));
    }
    for (PhraseModel* model : {&pergs, &resps}) {
        // The models still hold the rowids of the old file. A list of three rows is given 1, 2 and
        // 3, matching the copy, so that the next save finds its rows.
        store::LargeVector<std::int64_t> rowids(model->size());
        std::iota(rowids.begin(), rowids.end(), 1);
        model->saved(std::move(rowids));
    }
    undo.setClean();
    if (left.isEmpty())
        return {};
    return {Kind::Saved, QStringLiteral("O novo arquivo \"%1\" tem só as frases: as colunas %2 ficaram no arquivo "
                                        "de antes.")
                             .arg(shown, left.join(QStringLiteral("; ")))};
}

// Works out both merged lists against the file as it stands now, and the text that tells the
// clashes, without writing anything. The merged rows are fixed here, so an edit made afterwards is
// not in them.
std::variant<PhraseDocument::Merge, Message> PhraseDocument::prepareMerge()
{
    Merge merge;
    QStringList clashes;
    try {
        // A connection of its own: the one that read the file before may keep pages of what it was.
        merge.now = std::make_unique<store::PhraseList>(list.file());
        merge.pergs = std::make_unique<MergedList>(pergs, merge.now->keys(store::PhraseTable::Pergs));
        merge.resps = std::make_unique<MergedList>(resps, merge.now->keys(store::PhraseTable::Resps));
        for (store::PhraseTable table : {store::PhraseTable::Pergs, store::PhraseTable::Resps}) {
            const MergedList& merged = table == store::PhraseTable::Pergs ? *merge.pergs : *merge.resps;
            for (const MergedList::Clash& clash : merged.clashes()) {
                QStringList theirs;
                for (std::int64_t rowid : clash.theirs) {
                    // Four are enough, as quoted() shows three and needs only the count of the
                    // others; a long clash is not read in full.
                    if (theirs.size() > 3)
                        break;
                    // Reads one row, starting just past rowid - 1. The smallest 64-bit value has
                    // nothing below it and the subtraction would overflow, so that one is read
                    // from the start.
                    const auto read = merge.now->read(
                        table,
                        rowid == std::numeric_limits<std::int64_t>::min() ? std::nullopt : std::optional(rowid - 1), 1);
                    if (!read.phrases.empty())
                        theirs.append(read.phrases.front().tooLong ? tooLongText()
                                                                   : QString::fromStdString(read.phrases.front().text));
                }
                // Empty entries stand for the rows not read, so that the count comes out right: of
                // ten rows four are read, six are added, and quoted() ends with " e mais 7".
                while (theirs.size() < static_cast<int>(clash.theirs.size()))
                    theirs.append(QString());
                // The two quoted lists go in through one arg() call, since a phrase holding
                // something like "%4" would be taken for a placeholder by a later one.
                clashes.append(QStringLiteral("%1, a partir da linha %2: aqui ficam as suas, %3, e depois as do outro "
                                              "programa, %4.")
                                   .arg(listName(table))
                                   .arg(clash.row + 1)
                                   .arg(quoted(clash.mine), quoted(theirs)));
            }
        }
    } catch (const store::StoreError& error) {
        return messageOf(error);
    }
    merge.phrasesChanged = merge.pergs->changedOutside() || merge.resps->changedOutside();
    constexpr int Told = 5;
    if (clashes.size() > Told) {
        // Counted before the list is cut: eight clashes give five lines and "E mais 3".
        const auto more = clashes.size() - Told;
        clashes = clashes.mid(0, Told);
        clashes.append(QStringLiteral("E mais %1 pontos assim.").arg(more));
    }
    merge.clashes = clashes.join(u'\n');
    return merge;
}

// Writes the merged lists through the merge's own connection, which read the file as the other
// program left it. The models and `list` are not brought up to date here, and Merged instead of
// Saved lets the caller know.
PhraseDocument::SaveOutcome PhraseDocument::saveMerge(Merge& merge, const store::SaveProgress& progress)
{
    using Kind = SaveOutcome::Kind;
    if (auto refused = refusal())
        return std::move(*refused);
    // Should the file have changed yet again, this comes back as ChangedElsewhere with no merge
    // attached, and the undo stack stays as it was.
    if (auto failed = attempt([&] { merge.now->save(*merge.pergs, *merge.resps, progress); }))
        return std::move(*failed);
    undo.setClean();
    return {Kind::Merged, QStringLiteral("As alterações foram salvas sobre \"%1\" como outro programa o deixou.")
                              .arg(QFileInfo(file()).fileName())};
}

} // namespace kivo::editor
