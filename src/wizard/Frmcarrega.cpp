#include "Frmcarrega.h"

#include "shell/Colors.h"
#include "shell/FormManager.h"

#include <QStyle>
#include <QStyleOptionProgressBar>

namespace kivo {

Frmcarrega::Frmcarrega(FormManager& forms) : Form(forms, Name)
{
    setCaption(QStringLiteral("CARREGANDO SISTEMA"));
    setBorder(Border::FixedDialog, false, false);
    setShowInTaskbar(false);
    setBackColor(colors::rgb(0, 0, 255));
    Move(4200, 4080, 4050, 1785);

    Label1 = place<kivo::Label>(this, 240, 240, 3135, 735);
    Label1->useFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    Label1->setOpaque(true);
    Label1->setBackColor(colors::rgb(0, 0, 255));
    Label1->setForeColor(colors::rgb(255, 255, 255));
    Label1->setWordWrap(true);
    Label1->setCaption(
        QStringLiteral("O Velmora está carregando o Sistema para atualizar as configurações necessárias "));

    GG = place<Gauge>(this, 285, 1125, 3240, 345);
    // The bar alone: a percentage would cost a hundred more repaints of the window while it counts.
    GG->setTextVisible(false);
    GG->onChange = [this] { GG_Change(); };
}

void Frmcarrega::GG_Change()
{
    if (GG->Value() == GG->Max())
        forms().close(this);
}

qint64 Frmcarrega::barLength() const
{
    // As the style draws it: the value's share of the contents' width, in whole pixels.
    QStyleOptionProgressBar option;
    option.initFrom(GG);
    const int contents = GG->style()->subElementRect(QStyle::SE_ProgressBarContents, &option, GG).width();
    const qint64 steps = qMax<qint64>(1, qint64(GG->maximum()) - GG->minimum());
    return (qint64(GG->QProgressBar::value()) - GG->minimum()) * contents / steps;
}

void Frmcarrega::RefreshGauge()
{
    const qint64 bar = barLength();
    if (drawnBar == bar)
        return;
    Refresh();
    drawnBar = bar;
}

} // namespace kivo
