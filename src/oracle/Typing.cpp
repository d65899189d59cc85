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

// The character at the 1-based `position`, a surrogate pair counting as one; "" past the end.
QString characterAt(const QString& text, int position)
{
    qsizetype i = 0;
    for (int n = 1; i < text.size(); ++n) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        if (n == position)
            return text.mid(i, width);
        i += width;
    }
    return {};
}

} // namespace

void Form1::TxtP_KeyPress(int& KeyAscii)
{
    if (KeyAscii == Enter) {
        modoSecreto = false;
        KeyAscii = 0;
    }
    const bool captured = (KeyAscii == Semicolon && TxtP->getText().isEmpty()) || modoSecreto;
    if (!captured)
        return;
    lblResp->letCaption(QString());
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
    // Counted in characters, so that one outside the 16-bit range is never shown in halves.
    if (const QString next = characterAt(pergAtual, posPerg); !next.isEmpty())
        TxtP->letText(TxtP->getText() + next);
    // Stops at the top of its 16 bits; the box stopped growing long before.
    posPerg = static_cast<std::int16_t>(std::min(posPerg + 1, 32767));
    TxtP->sendKeysEnd();
}

} // namespace kivo
