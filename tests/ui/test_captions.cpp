/*
 * Checks that the captions of four windows fit the space their controls give them. For each window
 * the test loads the form in a fresh program, walks its named controls and collects a reason for
 * each caption that is too wide or too high. Measuring takes the text as drawn, the control's own
 * font and the rectangle the style leaves for contents, so the result depends on the platform look
 * applied before the first test.
 */
#include "shell/Application.h"
#include "shell/Form.h"
#include "support/TestSupport.h"
#include "windows/FormNames.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>

using namespace kivo;
using kivo::test::Program;

namespace {

// The caption as drawn: "&" marks the access key and "&&" stands for an ampersand.
QString shownText(QString caption)
{
    // Doubled ampersands are parked as \x01 so that removing the access-key marks spares them:
    // "Save && E&xit" becomes "Save \x01 E&xit", then "Save \x01 Exit", and at last "Save & Exit".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    return caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Where a control draws its caption, in its own pixels.
QRect captionBox(const QWidget* control)
{
    // A check box loses the width of its indicator and a push button that of its frame, so the
    // style is asked for the contents rather than the whole control being measured.
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->contentsRect();
    // The null rectangle has no width, so a caption on any other kind of button is reported as a
    // misfit instead of passing unmeasured.
    return {};
}

QString captionOf(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return shownText(button->text());
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return shownText(label->text());
    return {};
}

// Why a control's caption does not fit its box, or "" when it does.
QString misfit(const QWidget* control)
{
    const QFontMetricsF metrics(control->font());
    // Group boxes are handled before the caption is fetched, because captionOf knows only buttons
    // and labels and would return nothing for them.
    if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        const double needed = metrics.horizontalAdvance(frame->title());
        return needed <= frame->contentsRect().width()
                   ? QString()
                   : QStringLiteral("title needs %1 px of %2").arg(needed).arg(frame->contentsRect().width());
    }
    const QString caption = captionOf(control);
    if (caption.isEmpty())
        return {};
    const QRect box = captionBox(control);
    const auto* label = qobject_cast<const QLabel*>(control);
    if (label && label->wordWrap()) {
        // The huge height lets the text wrap as far as it needs within the label's width, so only
        // the height decides. Three lines of 15 px in a box 30 px high give "wraps to 45 px of
        // 30".
        const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, box.width(), 1e6), Qt::TextWordWrap, caption);
        return wrapped.height() <= box.height()
                   ? QString()
                   : QStringLiteral("wraps to %1 px of %2").arg(wrapped.height()).arg(box.height());
    }
    // Everything else is taken as a single line, which must fit in width and then in height; only
    // the first failure is reported.
    const double width = metrics.horizontalAdvance(caption);
    if (width > box.width())
        return QStringLiteral("needs %1 px of %2").arg(width).arg(box.width());
    if (metrics.height() > box.height())
        return QStringLiteral("stands %1 px high in %2").arg(metrics.height()).arg(box.height());
    return {};
}

} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    // The program's own look: its style and the faces that stand in for the layout's fonts.
    void initTestCase() { applyPlatformLook(); }

    void everyCaptionFitsItsBoxAt96Dpi_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("the oracle") << formNames::Form1;
        QTest::newRow("the loading window") << formNames::Frmcarrega;
        QTest::newRow("the wizard") << formNames::FrmConfig;
        QTest::newRow("the credits") << formNames::frmAbout;
    }

    void everyCaptionFitsItsBoxAt96Dpi()
    {
        QFETCH(QString, form);
        // Fonts sized in points grow with the resolution while pixel boxes need not: 12 points are
        // 16 px at 96 dpi but 20 px at 120. The widths measured below hold only for this value.
        QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96.0);
        Program program;
        program.forms().Load(formNames::Form1);
        QWidget* window = program.forms().Load(form);
        QStringList misfits;
        int captions = 0;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            // A group box is let through even without a title, since captionOf is empty for it in
            // any case.
            if (control->objectName().isEmpty() || (captionOf(control).isEmpty() && !qobject_cast<QGroupBox*>(control)))
                continue;
            // Polishing can change a control's font and otherwise waits until it is first shown,
            // so it must come before measuring.
            control->ensurePolished();
            ++captions;
            if (const QString why = misfit(control); !why.isEmpty())
                misfits << QStringLiteral("%1 \"%2\": %3").arg(control->objectName(), captionOf(control), why);
        }
        // Without this, a form whose controls were not found would pass with nothing checked.
        QVERIFY2(captions > 0, "no captions found");
        // Misfits are gathered over the whole window, so one failure names them all.
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("; ")));
    }
};

QTEST_MAIN(TestCaptions)
#include "test_captions.moc"
