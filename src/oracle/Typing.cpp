#include "Form1.h"

#include <algorithm>

namespace kivo {

namespace {

constexpr int Enter = 13;
constexpr int Semicolon = 59;
constexpr int Backspace = 8;

void removeLastCharacter(QString& text)
{
    if (text.isEmpty())
        return;
    const bool pair = text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
    text.chop(pair ? 2 : 1);
}

} // namespace

void Form1::TxtP_KeyPress(int& KeyAscii)
{
    if (KeyAscii == Enter) {
        modoSecreto = false;
        KeyAscii = 0;
    }
    const bool captured = (KeyAscii == Semicolon && TxtP->Text().isEmpty()) || modoSecreto;
    if (!captured)
        return;
    lblResp->setCaption(QString());
    modoSecreto = true;
    const int c = KeyAscii;
    KeyAscii = 0;
    if (c == Semicolon)
        return;
    if (c == Backspace) {
        removeLastCharacter(respSecreta);
    } else {
        const char32_t character = static_cast<char32_t>(c);
        respSecreta += QString::fromUcs4(&character, 1);
    }
    if (posPerg <= pergAtual.size())
        TxtP->setText(TxtP->Text() + pergAtual.at(posPerg - 1));
    // Stops at the top of its 16 bits; the box stopped growing long before.
    posPerg = static_cast<std::int16_t>(std::min(posPerg + 1, 32767));
    TxtP->SendKeysEnd();
}

} // namespace kivo
