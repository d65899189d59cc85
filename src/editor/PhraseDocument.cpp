#include "PhraseDocument.h"

#include "Commands.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringDecoder>

#include <utility>

namespace kivo::editor {

PhraseDocument::PhraseDocument(const QString& file, int pageSize, QObject* parent)
    : QObject(parent), list(file.toStdString()), pergs(list, store::PhraseTable::Pergs, undo, pageSize),
      resps(list, store::PhraseTable::Resps, undo, pageSize)
{
}

QString PhraseDocument::file() const
{
    return QString::fromStdString(list.file().string());
}

PhraseModel& PhraseDocument::model(store::PhraseTable table)
{
    return table == store::PhraseTable::Pergs ? pergs : resps;
}

void PhraseDocument::insertAfter(PhraseModel& model, int row, const QStringList& texts)
{
    undo.push(new InsertPhrases(model, row + 1, texts, QStringLiteral("inserção")));
}

void PhraseDocument::insertEmptyAfter(PhraseModel& model, int row)
{
    emptyRow = new InsertPhrases(model, row + 1, {QString()}, QStringLiteral("inserção"));
    undo.push(emptyRow);
}

void PhraseDocument::settleEmptyRow(bool withdraw)
{
    InsertPhrases* step = std::exchange(emptyRow, nullptr);
    // Still in the stack, and still its last step: then it is alive and nothing came after it.
    const bool last =
        step && undo.index() > 0 && undo.index() == undo.count() && undo.command(undo.index() - 1) == step;
    if (!withdraw || !last || !step->insertsOneEmptyRow())
        return;
    step->dropOnUndo();
    undo.undo();
}

void PhraseDocument::remove(PhraseModel& model, const QList<int>& rows)
{
    if (!rows.isEmpty())
        undo.push(new RemovePhrases(model, runsOf(rows)));
}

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
    clipped = rowsIn(model, runsOf(rows));
    QStringList lines;
    for (const PhraseModel::Row& row : clipped)
        lines.append(row.text);
    clippedFrom = model.table();
    clippedText = lines.join(QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(clippedText);
}

void PhraseDocument::cut(PhraseModel& model, const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    copy(model, rows);
    undo.push(new RemovePhrases(model, runsOf(rows), QStringLiteral("recorte")));
}

std::optional<QString> PhraseDocument::pasteAfter(PhraseModel& model, int row)
{
    const QString text = QGuiApplication::clipboard()->text();
    std::vector<PhraseModel::Row> pasted;
    if (!clipped.empty() && text == clippedText) {
        pasted = clipped;
        // A stored value belongs to the list it was read from.
        if (clippedFrom != model.table()) {
            for (PhraseModel::Row& each : pasted)
                each.source.reset();
        }
    } else {
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (isBlank(line.toString()))
                continue;
            if (const auto refusal = phraseRefusal(line.toString()))
                return QStringLiteral("%1 Nada foi colado.").arg(*refusal);
            pasted.push_back({line.toString(), std::nullopt});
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
    undo.push(new InsertPhrases(model, runs.back().first + runs.back().count, rowsIn(model, runs),
                                QStringLiteral("duplicação")));
}

std::optional<QString> PhraseDocument::importAfter(PhraseModel& model, int row, const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.").arg(path, in.errorString());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(in.readAll());
    if (utf8.hasError())
        return QStringLiteral("O arquivo \"%1\" não é um texto em UTF-8: nada foi importado.").arg(path);
    QStringList phrases;
    int lineNumber = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++lineNumber;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QString phrase = line.toString();
        if (const auto refusal = phraseRefusal(phrase))
            return QStringLiteral("Linha %1 de \"%2\": %3 Nada foi importado.").arg(lineNumber).arg(path, *refusal);
        phrases.append(phrase);
    }
    if (phrases.isEmpty())
        return QStringLiteral("O arquivo \"%1\" não tem nenhuma frase.").arg(path);
    undo.push(new InsertPhrases(model, row + 1, phrases, QStringLiteral("importação")));
    return std::nullopt;
}

std::optional<QString> PhraseDocument::exportTo(const PhraseModel& model, const QString& path) const
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("Não foi possível criar o arquivo \"%1\": %2.").arg(path, out.errorString());
    try {
        model.forEachPhrase([&](const QString& phrase) {
            // One phrase a line: a line break inside a phrase is written as a space.
            QString line = phrase;
            line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
            out.write(line.toUtf8());
            out.write("\n", 1);
        });
    } catch (const store::StoreError& error) {
        out.cancelWriting();
        return QString::fromStdString(error.what());
    }
    if (!out.commit())
        return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(path, out.errorString());
    return std::nullopt;
}

PhraseDocument::SaveOutcome PhraseDocument::save(const store::SaveProgress& progress)
{
    using Kind = SaveOutcome::Kind;
    // Writing could only make a damaged file worse.
    for (const PhraseModel* model : {&pergs, &resps}) {
        if (!model->damage().isEmpty())
            return {Kind::Refused, QStringLiteral("Nada foi salvo: %1").arg(model->damage())};
    }
    // The oracle would spell nothing for a phrase without a word.
    for (PhraseModel* model : {&pergs, &resps}) {
        const int blank = model->firstBlankRow();
        if (blank < 0)
            continue;
        const bool question = model->table() == store::PhraseTable::Pergs;
        return {Kind::Refused,
                QStringLiteral("%1 %2 está em branco: escreva nela uma frase ou remova-a. Nada foi salvo.")
                    .arg(question ? QStringLiteral("A pergunta") : QStringLiteral("A resposta"))
                    .arg(blank + 1),
                model, blank};
    }
    try {
        list.save(pergs, resps, progress);
    } catch (const store::ChangedError& error) {
        return {Kind::ChangedElsewhere, QString::fromStdString(error.what())};
    } catch (const store::SaveCancelled& error) {
        return {Kind::Cancelled, QString::fromStdString(error.what())};
    } catch (const store::StoreError& error) {
        return {Kind::Refused, QString::fromStdString(error.what())};
    }
    undo.setClean();
    return {};
}

std::optional<QString> PhraseDocument::save()
{
    SaveOutcome outcome = save(store::SaveProgress());
    if (outcome.kind == SaveOutcome::Kind::Saved)
        return std::nullopt;
    return std::move(outcome.message);
}

} // namespace kivo::editor
