#include "Frmcarrega.h"

#include "shell/Colors.h"
#include "shell/FormManager.h"

#include <QStyle>
#include <QStyleOptionProgressBar>

namespace kivo {

Frmcarrega::Frmcarrega(FormManager& forms) : Form(forms, Name)
{
    letCaption(QStringLiteral("CARREGANDO SISTEMA"));
    letBorder(Border::FixedDialog, false, false);
    letShowInTaskbar(false);
    letBackColor(colors::rgb(0, 0, 255));
    letBounds(4200, 4080, 4050, 1785);

    Label1 = place<kivo::Label>(this, QStringLiteral("Label1"), 240, 240, 3135, 735);
    Label1->useFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    Label1->letOpaque(true);
    Label1->letBackColor(colors::rgb(0, 0, 255));
    Label1->letForeColor(colors::rgb(255, 255, 255));
    Label1->setWordWrap(true);
    Label1->letCaption(
        QStringLiteral("O Velmora está carregando o Sistema para atualizar as configurações necessárias "));

    GG = place<Gauge>(this, QStringLiteral("GG"), 285, 1125, 3240, 345);
    // The bar alone: a percentage would cost a hundred more repaints of the window while it counts.
    GG->setTextVisible(false);
    GG->onChange = [this] { GG_Change(); };
}

void Frmcarrega::GG_Change()
{
    if (GG->getValue() == GG->getMax())
        forms().Unload(this);
}

qint64 Frmcarrega::barLength() const
{
    // As the style draws it: the value's share of the contents' width, in whole pixels.
    QStyleOptionProgressBar option;
    option.initFrom(GG);
    const int contents = GG->style()->subElementRect(QStyle::SE_ProgressBarContents, &option, GG).width();
    const qint64 steps = qMax<qint64>(1, qint64(GG->maximum()) - GG->minimum());
    return (qint64(GG->value()) - GG->minimum()) * contents / steps;
}

void Frmcarrega::RefreshGauge()
{
    const qint64 bar = barLength();
    if (drawnBar == bar)
        return;
    repaintNow();
    drawnBar = bar;
}

} // namespace kivo
