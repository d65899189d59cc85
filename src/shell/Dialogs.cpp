#include "Dialogs.h"

#include "Colors.h"
#include "MessageDetails.h"

#include <QApplication>
#include <QColorDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kivo {

void QtDialogs::MsgBox(const QString& prompt, int style, const QString& title)
{
    const MessageParts parts = detailsApart(prompt);
    QMessageBox box(style == Critical ? QMessageBox::Critical : QMessageBox::NoIcon, title, parts.text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setDetailedText(parts.details);
    box.exec();
}

QString QtDialogs::InputBox(const QString& prompt, const QString& title)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString());
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

std::optional<std::int32_t> QtDialogs::ShowColor()
{
    const QColor chosen = QColorDialog::getColor(Qt::black, QApplication::activeWindow());
    if (!chosen.isValid())
        return std::nullopt;
    return colors::fromQColor(chosen);
}

} // namespace kivo
