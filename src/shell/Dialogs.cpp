#include "Dialogs.h"

#include "Colors.h"
#include "translations/MessageDetails.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace kivo {

namespace {

// Qt sizes a message box to its text, and a short one leaves the title bar too narrow for the
// title beside the icon and buttons that window managers draw there: they cut it to "...".
void makeRoomForTitle(QMessageBox& box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    // An icon and three buttons, each a square of the bar's height, with as much again around them.
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 8 * bar;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

} // namespace

void QtFormDialogs::MsgBox(const QString& prompt, int style, const QString& title)
{
    const MessageParts parts = detailsApart(prompt);
    QMessageBox box(style == Critical ? QMessageBox::Critical : QMessageBox::NoIcon, title, parts.text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Setting the details lays the box out anew, so the title's room comes after them.
    box.setDetailedText(parts.details);
    makeRoomForTitle(box);
    box.exec();
}

QString QtFormDialogs::InputBox(const QString& prompt, const QString& title)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString());
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

std::optional<std::int32_t> QtFormDialogs::ShowColor()
{
    const QColor chosen = QColorDialog::getColor(Qt::black, QApplication::activeWindow());
    if (!chosen.isValid())
        return std::nullopt;
    return colors::fromQColor(chosen);
}

} // namespace kivo
