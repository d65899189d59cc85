#include "Form1.h"

#include <algorithm>

namespace kivo {

namespace {

constexpr int Enter = 13;
constexpr int Semicolon = 59;
constexpr int Backspace = 8;

// The performer's cue, in pixels of the text cursor's width: wider in secret mode, and wider still
// once fewer letters of the question are left to spell than this.
constexpr int SecretCaret = 2;
constexpr int LastLettersCaret = 4;
constexpr int LastLetters = 3;

// Ctrl with a letter, and the like; Backspace keeps its meaning.
bool isControlCharacter(int code)
{
    return code != Backspace && QChar::category(static_cast<char32_t>(code)) == QChar::Other_Control;
}

// Counted in characters, so that one outside the 16-bit range is never cut or shown in halves.
void removeLastCharacter(QString& text)
{
    const QList<uint> characters = text.toUcs4();
    if (!characters.isEmpty())
        text.chop(QChar::requiresSurrogates(characters.last()) ? 2 : 1);
}

// The character at the 1-based `position`; "" past the end.
QString characterAt(const QString& text, int position)
{
    const QList<uint> characters = text.toUcs4();
    if (position < 1 || position > characters.size())
        return {};
    const char32_t character = characters[position - 1];
    return QString::fromUcs4(&character, 1);
}

} // namespace

void Form1::TxtP_KeyPress(int& KeyAscii)
{
    if (KeyAscii == Enter) {
        modoSecreto = false;
        KeyAscii = 0;
    }
    // Kept, it would be drawn in the revealed answer as a hollow box.
    if (modoSecreto && isControlCharacter(KeyAscii)) {
        KeyAscii = 0;
        return;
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
    if (const QString next = characterAt(pergAtual, posPerg); !next.isEmpty())
        TxtP->letText(TxtP->getText() + next);
    // Stops at the top of its 16 bits; the box stopped growing long before.
    posPerg = static_cast<std::int16_t>(std::min(posPerg + 1, 32767));
    TxtP->sendKeysEnd();
}

int Form1::cueWidth() const
{
    if (!modoSecreto)
        return 0;
    const qsizetype left = pergAtual.toUcs4().size() - (posPerg - 1);
    return left < LastLetters ? LastLettersCaret : SecretCaret;
}

} // namespace kivo
