#include "Dialogs.h"

#include "Colors.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace kivo {

namespace {

// Qt sizes a dialog to its contents, and a short text leaves the title bar too narrow for the
// title beside the icon and buttons that window managers draw there: they cut it to "...".
QSpacerItem* roomForTitle(const QDialog& box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    // An icon and three buttons, each a square of the bar's height, with as much again around them.
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 8 * bar;
    return new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

void makeRoomForTitle(QMessageBox& box)
{
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(roomForTitle(box), grid->rowCount(), 0, 1, grid->columnCount());
}

// As a message box: its size fixed, a title bar with the close button alone.
void makeLikeMessageBox(QInputDialog& dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Qt builds the dialog's layout when it is first measured.
    dialog.sizeHint();
    if (QLayout* layout = dialog.layout()) {
        layout->addItem(roomForTitle(dialog));
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
}

} // namespace

void QtFormDialogs::ownedBy(std::function<QWidget*()> owner)
{
    ownerNow = std::move(owner);
}

QWidget* QtFormDialogs::owner() const
{
    QWidget* window = ownerNow ? ownerNow() : nullptr;
    return window ? window : QApplication::activeWindow();
}

void QtFormDialogs::MsgBox(const QString& prompt, int style, const QString& title, const QString& details)
{
    QMessageBox box(style == Critical ? QMessageBox::Critical : QMessageBox::NoIcon, title, prompt, QMessageBox::Ok,
                    owner());
    // Setting the details lays the box out anew, so the title's room comes after them.
    box.setDetailedText(details);
    makeRoomForTitle(box);
    box.exec();
}

QString QtFormDialogs::InputBox(const QString& prompt, const QString& title)
{
    QInputDialog dialog(owner());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString());
    makeLikeMessageBox(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

std::optional<std::int32_t> QtFormDialogs::ShowColor()
{
    const QColor chosen = QColorDialog::getColor(Qt::black, owner());
    if (!chosen.isValid())
        return std::nullopt;
    return colors::fromQColor(chosen);
}

} // namespace kivo
