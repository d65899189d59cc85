#pragma once

#include "shell/Clock.h"
#include "shell/Dialogs.h"
#include "shell/ScreenFonts.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// What a test of the forms runtime alone needs; it links the shell, and no window or store.
namespace kivo::test {

// Dialogs that answer from a script and remember what they were asked.
class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        QString prompt;
        int style;
        QString title;
        QString details;
    };
    struct Input {
        QString prompt;
        QString title;
    };

    void MsgBox(const QString& prompt, int style, const QString& title, const QString& details) override;
    QString InputBox(const QString& prompt, const QString& title) override;
    std::optional<std::int32_t> ShowColor() override;

    std::deque<QString> inputReplies;                     // "" once empty: the user cancelled
    std::deque<std::optional<std::int32_t>> colorReplies; // nothing once empty: cancelled
    QList<Message> messages;
    // Runs as each message is shown, while the program is as the user then finds it.
    std::function<void()> onMessage;
    QList<Input> inputs;
    int colorRequests = 0;
};

class ScriptedFonts : public ScreenFonts {
public:
    explicit ScriptedFonts(QStringList names = {}) : names(std::move(names)) {}
    int FontCount() override { return static_cast<int>(names.size()); }
    QString Fonts(int index) override { return names.value(index); }

    QStringList names;
};

// A clock that stands still until someone sleeps on it or moves it on; it keeps every sleep.
class MockClock : public Clock {
public:
    TimePoint now() const override { return current; }
    void sleepUntil(TimePoint due) override;
    void advance(Duration by) { current += by; }

    TimePoint current{};
    QList<TimePoint> sleeps;
};

} // namespace kivo::test
