#include "Controls.h"

#include "Colors.h"
#include "Form.h"
#include "FormManager.h"
#include "StandInFonts.h"
#include "Twips.h"
#include "WindowSystem.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionProgressBar>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace kivo {

Control::Control(QWidget* self) : self(self), handlers(formOf(self).forms().handlers()) {}

void Control::runHandler(const std::function<void()>& handler) const
{
    if (handler)
        handlers.run(handler);
}

void Control::applyBounds(bool)
{
    self->setGeometry(bounds.inPixels());
}

void Control::fitToContents()
{
    self->adjustSize();
    bounds.width = twips::fromPixels(self->width());
    bounds.height = twips::fromPixels(self->height());
    applyBounds(false);
}

void Control::letForeColor(std::int32_t color)
{
    foreColor = color;
    applyColors();
}

void Control::letBackColor(std::int32_t color)
{
    backColor = color;
    applyColors();
}

void Control::applyColors()
{
    QPalette palette = self->palette();
    if (foreColor)
        palette.setColor(foreRole(), colors::resolve(*foreColor));
    if (backColor)
        palette.setColor(backRole(), colors::resolve(*backColor));
    self->setPalette(palette);
}

QString Control::getFontName() const
{
    return fonts::askedName(*self);
}

double Control::getFontSize() const
{
    return self->font().pointSizeF();
}

bool Control::getFontBold() const
{
    return self->font().bold();
}

bool Control::getFontItalic() const
{
    return self->font().italic();
}

bool Control::getFontUnderline() const
{
    return self->font().underline();
}

void Control::changeFont(const std::function<void(QFont&)>& change)
{
    // Changed as asked for, then drawn by what draws it here.
    QFont font = self->font();
    font.setFamily(getFontName());
    change(font);
    fonts::use(*self, font);
    contentChanged();
}

void Control::letFontName(const QString& name)
{
    changeFont([&](QFont& f) { f.setFamily(name); });
}

void Control::letFontSize(double points)
{
    changeFont([&](QFont& f) { f.setPointSizeF(points); });
}

void Control::letFontBold(bool on)
{
    changeFont([&](QFont& f) { f.setBold(on); });
}

void Control::letFontItalic(bool on)
{
    changeFont([&](QFont& f) { f.setItalic(on); });
}

void Control::letFontUnderline(bool on)
{
    changeFont([&](QFont& f) { f.setUnderline(on); });
}

void Control::useFont(const QString& name, double points, bool bold, bool italic, bool underline)
{
    changeFont([&](QFont& f) {
        f.setFamily(name);
        f.setPointSizeF(points);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
    });
}

bool Control::getVisible() const
{
    return self->isVisibleTo(self->parentWidget());
}

void Control::letVisible(bool on)
{
    self->setVisible(on);
}

bool Control::getEnabled() const
{
    return self->isEnabledTo(self->parentWidget());
}

void Control::letEnabled(bool on)
{
    self->setEnabled(on);
}

Label::Label(QWidget* container) : QLabel(container), Control(this)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
}

void Label::letCaption(const QString& caption)
{
    setText(caption);
    contentChanged();
}

void Label::letAutoSize(bool on)
{
    autoSize = on;
    contentChanged();
}

void Label::letOpaque(bool on)
{
    setAutoFillBackground(on);
}

void Label::letCentered(bool on)
{
    setAlignment((on ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
}

void Label::letFitCaption(bool on)
{
    fitCaption = on;
    if (on)
        setWordWrap(true);
    update();
}

namespace {

constexpr double SmallestFittedPoints = 8;

// Lays `text` out in lines `width` wide, breaking inside a word only where it has no room; returns
// the lines' height.
qreal layOutLines(QTextLayout& layout, const QString& text, const QFont& font, Qt::Alignment alignment, qreal width)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text);
    layout.setFont(font);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (line.lineNumber() > 0)
            height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

void Label::layOutFitted(QTextLayout& layout) const
{
    const QRect area = contentsRect();
    QFont drawn = font();
    if (fitted && fitted->text == text() && fitted->font == font() && fitted->area == area.size()) {
        drawn.setPointSizeF(fitted->points);
        layOutLines(layout, text(), drawn, alignment(), area.width());
        return;
    }
    while (layOutLines(layout, text(), drawn, alignment(), area.width()) > area.height() &&
           drawn.pointSizeF() > SmallestFittedPoints)
        drawn.setPointSizeF(std::max(SmallestFittedPoints, drawn.pointSizeF() - 0.5));
    fitted = Fitted{text(), font(), area.size(), drawn.pointSizeF()};
}

void Label::prepareFont() const
{
    QTextLayout layout;
    layOutLines(
        layout,
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 ÁÂÃÀÇÉÊÍÓÔÕÚ áâãàçéêíóôõú "
                       ".,;:!?-'\"()"),
        font(), alignment(), contentsRect().width());
}

QStringList Label::shownLines() const
{
    if (!fitCaption)
        return {text()};
    QTextLayout layout;
    layOutFitted(layout);
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (line.position().y() + line.height() <= contentsRect().height())
            lines << text().mid(line.textStart(), line.textLength());
    }
    return lines;
}

void Label::paintEvent(QPaintEvent* event)
{
    // The label's own drawing wraps at word boundaries only: a long word would run out at both ends.
    if (!fitCaption) {
        QLabel::paintEvent(event);
        return;
    }
    // Nothing to draw, and laying nothing out would still load the font: that waits until the
    // window is on the screen, and is done by the time the first caption comes.
    if (text().isEmpty()) {
        if (!std::exchange(fontPrepared, true))
            QTimer::singleShot(0, this, [this] { prepareFont(); });
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextLayout layout;
    layOutFitted(layout);
    layout.draw(&painter, contentsRect().topLeft());
}

void Label::contentChanged()
{
    if (!autoSize)
        return;
    // An empty caption shrinks the label to nothing, as it does on the original toolkit.
    if (text().isEmpty()) {
        letBounds(getLeft(), getTop(), 0, 0);
        return;
    }
    fitToContents();
}

void Label::mousePressEvent(QMouseEvent* event)
{
    leftButtonDown = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    if (leftButtonDown && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        runHandler(onClick);
    leftButtonDown = false;
    QLabel::mouseReleaseEvent(event);
}

void Label::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onDblClick)
        runHandler(onDblClick);
    else
        QLabel::mouseDoubleClickEvent(event);
}

TextBox::TextBox(QWidget* container) : QLineEdit(container), Control(this)
{
    // No menu and no drop: either would put text into the box that no handler sees.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
}

void TextBox::letText(const QString& text)
{
    setText(text);
    setCursorPosition(0);
}

void TextBox::takeFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void TextBox::sendKeysEnd()
{
    end(false);
}

// The program's style, but for the width of the text cursor that a box asks for. The box reads
// the width as it paints.
class TextBox::CaretStyle : public QProxyStyle {
public:
    CaretStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
        // A style must outlive every widget that draws with it.
        setParent(QCoreApplication::instance());
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const QObject* drawn = option && option->styleObject ? option->styleObject : widget;
        if (const auto* box = dynamic_cast<const TextBox*>(drawn); box && metric == PM_TextCursorWidth) {
            if (const int pixels = box->caretWidth(); pixels > 0)
                return pixels;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

void TextBox::widenCaret(std::function<int()> pixels)
{
    static CaretStyle* const shared = new CaretStyle;
    caretWidth = std::move(pixels);
    setStyle(shared);
}

QString TextBox::filter(const QString& typed, bool* changed)
{
    QString passed;
    *changed = false;
    for (char32_t c : typed.toUcs4()) {
        int code = static_cast<int>(c);
        runHandler([&] { onKeyPress(code); });
        if (code != static_cast<int>(c))
            *changed = true;
        if (code != 0) {
            const char32_t kept = static_cast<char32_t>(code);
            passed += QString::fromUcs4(&kept, 1);
        }
    }
    // A key the box never takes may still change the width its cursor is drawn.
    if (caretWidth)
        update();
    return passed;
}

namespace {

// What a key types, as the old toolkit's KeyPress saw it. Alt with a key makes an access key or
// nothing (AltGr is a level shift, not Alt, so its characters count); Ctrl+Enter types a line feed
// and Ctrl+Backspace the delete character, where the key event carries Enter's and Backspace's.
QString typedCharacters(const QKeyEvent& event)
{
    const bool control = event.modifiers() & Qt::ControlModifier;
    if (event.modifiers() & Qt::AltModifier)
        return {};
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(QChar(control ? 10 : 13));
    case Qt::Key_Backspace:
        return QString(QChar(control ? 127 : 8));
    case Qt::Key_Delete:
        // It carries a character on some platforms, yet it is an editing key, not a typed one.
        return {};
    default:
        break;
    }
    if (event.text().isEmpty() && control && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return QString(QChar(event.key() - Qt::Key_A + 1));
    return event.text();
}

} // namespace

void TextBox::keyPressEvent(QKeyEvent* event)
{
    // A text box types nothing with Alt held; the form may still take the key.
    if ((event->modifiers() & Qt::AltModifier) && !event->text().isEmpty()) {
        event->ignore();
        return;
    }
    const QString typed = typedCharacters(*event);
    if (!onKeyPress || typed.isEmpty()) {
        editAsUsual(event);
        return;
    }
    bool changed = false;
    const QString passed = filter(typed, &changed);
    if (!changed)
        editAsUsual(event);
    else if (!passed.isEmpty())
        insert(passed);
}

void TextBox::editAsUsual(QKeyEvent* event)
{
    // Shift+Insert types no character, so no key handler ever sees it.
    if (event->matches(QKeySequence::Paste) && refusesPaste && refusesPaste()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event)
{
    const bool hidden = hidesComposition && hidesComposition();
    // One composed character is one code, whatever form the input method commits it in.
    const QString committed = event->commitString().normalized(QString::NormalizationForm_C);
    if (!hidden && (!onKeyPress || committed.isEmpty())) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    bool changed = false;
    const QString passed = onKeyPress ? filter(committed, &changed) : committed;
    // Hidden, the composition is left out, and with it the attributes that would draw it.
    QInputMethodEvent filtered(hidden ? QString() : event->preeditString(),
                               hidden ? QList<QInputMethodEvent::Attribute>() : event->attributes());
    filtered.setCommitString(passed, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && refusesPaste && refusesPaste()) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

CommandButton::CommandButton(QWidget* container) : QPushButton(container), Control(this)
{
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { runHandler(onClick); });
}

void CommandButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & Qt::AltModifier)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // Held down, Enter presses once: a repeat would start the reveal over and over.
    if (!event->isAutoRepeat())
        click();
}

void CommandButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QScopedValueRollback<bool> clicking(mouseClicking, true);
    QPushButton::mouseReleaseEvent(event);
}

CheckBox::CheckBox(QWidget* container) : QCheckBox(container), Control(this)
{
    // Buttons fill with the button face; a check box's BackColor is the Window colour it is given.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    connect(this, &QCheckBox::clicked, this, [this] { runHandler(onClick); });
}

void CheckBox::letValue(int value)
{
    const bool on = value != 0;
    if (on == isChecked())
        return;
    setChecked(on);
    runHandler(onClick);
}

ComboBox::ComboBox(QWidget* container) : QComboBox(container), Control(this)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setEditText(QString());
    // The box also activates for text typed into its field, on Enter and when the field loses the
    // focus; only a choice from the list is a Click.
    connect(this, &QComboBox::activated, this, [this] {
        if (choosing)
            runHandler(onClick);
    });
}

void ComboBox::showPopup()
{
    choosing = true;
    QComboBox::showPopup();
    widenList();
    view()->window()->installEventFilter(this);
}

void ComboBox::widenList()
{
    // An editable box opens its list as wide as itself, and long font names would lose their middle.
    QWidget* list = view()->window();
    int widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, view()->sizeHintForIndex(model()->index(row, modelColumn())).width());
    const int needed = widest + list->width() - view()->viewport()->width();
    if (needed <= list->width())
        return;
    QRect wider = list->geometry();
    wider.setWidth(needed);
    // Wider to the right, unless the screen ends there.
    if (const QScreen* shown = list->screen()) {
        const QRect room = shown->availableGeometry();
        wider.setWidth(std::min(wider.width(), room.width()));
        if (wider.right() > room.right())
            wider.moveRight(room.right());
    }
    list->setGeometry(wider);
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // The list activates the box right after it closes on a choice; closed without one (Escape, a
    // click elsewhere), the next activation comes from the edit field.
    if (event->type() == QEvent::Hide && watched == view()->window())
        QTimer::singleShot(0, this, [this] { choosing = false; });
    return QComboBox::eventFilter(watched, event);
}

void ComboBox::keyPressEvent(QKeyEvent* event)
{
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp ||
                       event->key() == Qt::Key_PageDown;
    const bool opens = event->modifiers() & Qt::AltModifier;
    if (!arrow || opens) {
        QComboBox::keyPressEvent(event);
        return;
    }
    choosing = true;
    QComboBox::keyPressEvent(event);
    choosing = false;
}

void ComboBox::wheelEvent(QWheelEvent* event)
{
    // The wheel shows another item in the closed box: a choice, or the box would show one font and
    // its preview keep another.
    const bool before = std::exchange(choosing, true);
    QComboBox::wheelEvent(event);
    choosing = before;
}

void ComboBox::appendItem(const QString& item)
{
    const int selected = currentIndex();
    const QString typed = currentText();
    addItem(item);
    if (selected < 0) {
        setCurrentIndex(-1);
        setEditText(typed);
    }
}

PictureBox::PictureBox(QWidget* container) : QLabel(container), Control(this)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    letBorder(false);
}

void PictureBox::letPicture(const QPixmap& pixmap)
{
    original = pixmap;
    setPixmap(twips::forScreen(original));
}

void PictureBox::letBorder(bool single)
{
    setFrameStyle(single ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    setLineWidth(1);
}

Image::Image(QWidget* container) : QLabel(container), Control(this)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Image::letPicture(const QPixmap& pixmap)
{
    original = pixmap;
    setPixmap(stretch ? original : twips::forScreen(original));
}

void Image::letStretch(bool on)
{
    stretch = on;
    setScaledContents(on);
    letPicture(original);
}

Frame::Frame(QWidget* container) : QGroupBox(container), Control(this)
{
    setAutoFillBackground(true);
}

Line::Line(QWidget* container, const QString& name, double x1, double y1, double x2, double y2) : QWidget(container)
{
    setObjectName(name);
    const int left = twips::toPixels(std::min(x1, x2));
    const int top = twips::toPixels(std::min(y1, y2));
    setGeometry(left, top, std::max(1, twips::toPixels(std::abs(x2 - x1))),
                std::max(1, twips::toPixels(std::abs(y2 - y1))));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    if (width() >= height())
        painter.drawLine(0, 0, width(), 0);
    else
        painter.drawLine(0, 0, 0, height());
}

Gauge::Gauge(QWidget* container) : QProgressBar(container), Control(this)
{
    setRange(0, gaugeMax);
    setValue(0);
    setAlignment(Qt::AlignCenter);
    setTextVisible(false);
    // Windows' inactive highlight is its window colour, which would hide the bar of the loading
    // window: that window counts while the wizard is the active one.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    setPalette(p);
}

void Gauge::letMax(std::int16_t max)
{
    gaugeMax = max;
    setRange(0, std::max<int>(0, gaugeMax));
}

void Gauge::letValue(std::int16_t value)
{
    if (value == gaugeValue)
        return;
    gaugeValue = value;
    // The bar repaints itself at once whenever what it shows changes.
    setValue(std::clamp<int>(gaugeValue, 0, std::max<int>(0, gaugeMax)));
    runHandler(onChange);
}

qint64 Gauge::barLength() const
{
    QStyleOptionProgressBar option;
    option.initFrom(this);
    const int contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this).width();
    const qint64 steps = qMax<qint64>(1, qint64(maximum()) - minimum());
    return (qint64(value()) - minimum()) * contents / steps;
}

void Gauge::repaintNow()
{
    const qint64 bar = barLength();
    if (drawnBar == bar)
        return;
    Form& form = formOf(this);
    form.repaintNow();
    form.forms().windowSystem().showRepaints();
    drawnBar = bar;
}

Timer::Timer(QObject* owner, const QString& name) : QObject(owner), handlers(formOf(owner).forms().handlers())
{
    setObjectName(name);
    // A child, so that closing the form finds and stops it.
    timer.setParent(this);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, [this] {
        if (onTimer)
            handlers.run(onTimer);
    });
}

void Timer::letEnabled(bool on)
{
    if (!on)
        timer.stop();
    else if (!timer.isActive())
        timer.start();
}

} // namespace kivo
