#pragma once

#include <QString>
#include <QStringList>

namespace kivo {

// The screen's font list: how many fonts, and the name of font i counted from 0.
class ScreenFonts {
public:
    virtual ~ScreenFonts() = default;
    virtual int FontCount() = 0;
    virtual QString Fonts(int index) = 0;
};

class QtScreenFonts : public ScreenFonts {
public:
    // Takes a fresh look at the installed fonts; Fonts() then reads from that look.
    int FontCount() override;
    QString Fonts(int index) override;

private:
    QStringList families;
};

} // namespace kivo
