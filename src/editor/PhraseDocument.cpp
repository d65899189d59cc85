#include "PhraseDocument.h"

#include "Commands.h"

#include "store/Files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <utility>

namespace kivo::editor {

PhraseDocument::PhraseDocument(const QString& file, int pageSize, QObject* parent)
    : QObject(parent), list(store::pathFromUtf8(file.toStdString())),
      pergs(list, store::PhraseTable::Pergs, undo, pageSize), resps(list, store::PhraseTable::Resps, undo, pageSize)
{
}

QString PhraseDocument::file() const
{
    return QDir::fromNativeSeparators(QString::fromStdString(store::utf8(list.file())));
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

std::optional<QString> PhraseDocument::save()
{
    // Writing could only make a damaged file worse.
    for (const PhraseModel* model : {&pergs, &resps}) {
        if (!model->damage().isEmpty())
            return QStringLiteral("Nada foi salvo: %1").arg(model->damage());
    }
    try {
        list.save(pergs, resps);
    } catch (const store::StoreError& error) {
        return QString::fromStdString(error.what());
    }
    undo.setClean();
    return std::nullopt;
}

} // namespace kivo::editor
