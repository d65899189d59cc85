#include "EditorDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kivo::editor {

namespace {

const QString Title = QStringLiteral("Frases do Kivo");
const QString TextFiles = QStringLiteral("Textos (*.txt);;Todos os arquivos (*)");

} // namespace

void QtDialogs::tell(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, Title, message, QMessageBox::NoButton, parent);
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
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return Choice::Save;
    return box.clickedButton() == discard ? Choice::Discard : Choice::Cancel;
}

QString QtDialogs::phraseFileToOpen(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Abrir frases"), folder,
                                        QStringLiteral("Frases do Kivo (*.mdb);;Todos os arquivos (*)"));
}

QString QtDialogs::textFileToImport(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Importar frases"), folder, TextFiles);
}

QString QtDialogs::textFileToExport(QWidget* parent, const QString& suggestion)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar frases"), suggestion, TextFiles);
}

bool QtDialogs::askToReload(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Warning, Title,
                    message + QStringLiteral("\n\nRecarregar o arquivo mostra o que ele tem agora e descarta as "
                                             "alterações desta janela."),
                    QMessageBox::NoButton, parent);
    QPushButton* reload = box.addButton(QStringLiteral("Recarregar"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("Manter as alterações"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == reload;
}

} // namespace kivo::editor
