/*
 * Puts the editor's questions to a person through Qt's message boxes, file dialogs and input
 * dialog, and turns the answers into the enums and strings of EditorDialogs. Each function runs
 * its dialog to the end before it returns, and keeps nothing between calls. Giving up yields the
 * answer that changes least: Cancel, Keep or an empty string. The functions only report a
 * decision; saving, merging and reloading are the caller's work.
 */
#include "EditorDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kivo::editor {

namespace {

const QString Title = QStringLiteral("Frases do Kivo");
// Qt's filter syntax: ";;" separates the choices, and the patterns stand in the parentheses.
const QString TextFiles = QStringLiteral("Textos (*.txt);;Todos os arquivos (*)");
const QString PhraseFiles = QStringLiteral("Frases do Kivo (*.mdb);;Todos os arquivos (*)");

} // namespace

void QtDialogs::tell(QWidget* parent, const Message& message)
{
    // NoButton leaves out Qt's standard buttons, so the labels added by hand stay in Portuguese
    // whatever the system's language.
    QMessageBox box(QMessageBox::Warning, Title, message.text, QMessageBox::NoButton, parent);
    box.setDetailedText(message.details);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

EditorDialogs::Choice QtDialogs::askToSave(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, Title, QStringLiteral("As frases foram alteradas. Salvar as alterações?"),
                    QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(QStringLiteral("Salvar"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Descartar"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape and closing the box count as "Cancelar", so leaving it without an answer discards
    // nothing.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return Choice::Save;
    return box.clickedButton() == discard ? Choice::Discard : Choice::Cancel;
}

QString QtDialogs::phraseFileToOpen(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Abrir frases"), folder, PhraseFiles);
}

QString QtDialogs::textFileToImport(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Importar frases"), folder, TextFiles);
}

QString QtDialogs::textFileToExport(QWidget* parent, const QString& suggestion)
{
    // Qt's dialog itself asks before an existing file is chosen for replacement.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar frases"), suggestion, TextFiles);
}

QString QtDialogs::phraseFileToSave(QWidget* parent, const QString& suggestion)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Salvar frases como"), suggestion, PhraseFiles);
}

QString QtDialogs::textToFind(QWidget* parent, const QString& previous)
{
    QInputDialog box(parent);
    box.setWindowTitle(QStringLiteral("Localizar"));
    box.setLabelText(QStringLiteral("Localizar a frase que contém:"));
    box.setTextValue(previous);
    box.setOkButtonText(QStringLiteral("Localizar"));
    box.setCancelButtonText(QStringLiteral("Cancelar"));
    // Accepting an empty text looks the same as giving up: both return an empty string.
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

EditorDialogs::Change QtDialogs::askAboutChange(QWidget* parent, const Message& message, const QString& clashes,
                                                bool canMerge)
{
    QString text = message.text;
    // The text explains merging only when its button is offered, and lists the clashes only when
    // there are some.
    if (canMerge)
        text += clashes.isEmpty()
                    ? QStringLiteral("\n\n\"Mesclar e salvar\" grava as suas alterações sobre o arquivo como ele está "
                                     "agora: nada delas se choca com as do outro programa.")
                    : QStringLiteral("\n\n\"Mesclar e salvar\" grava as suas alterações sobre o arquivo como ele está "
                                     "agora. Onde elas se chocam com as do outro programa, nenhuma frase se perde:\n") +
                          clashes;
    text += QStringLiteral("\n\n\"Recarregar\" mostra o arquivo como ele está agora e descarta as alterações desta "
                           "janela.");
    QMessageBox box(QMessageBox::Warning, Title, text, QMessageBox::NoButton, parent);
    box.setDetailedText(message.details);
    QPushButton* merge =
        canMerge ? box.addButton(QStringLiteral("Mesclar e salvar"), QMessageBox::AcceptRole) : nullptr;
    QPushButton* reload = box.addButton(QStringLiteral("Recarregar"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("Manter as alterações"), QMessageBox::RejectRole);
    // Enter merges when that is possible and otherwise keeps the edits; it does not reload, which
    // would discard them.
    box.setDefaultButton(merge ? merge : keep);
    box.setEscapeButton(keep);
    box.exec();
    // The null check comes first because clickedButton can be null too, and would then equal a
    // merge button that was not made.
    if (merge && box.clickedButton() == merge)
        return Change::Merge;
    return box.clickedButton() == reload ? Change::Reload : Change::Keep;
}

} // namespace kivo::editor
