#pragma once

#include "credits/SystemInfo.h"
#include "shell/Dialogs.h"
#include "shell/FormManager.h"
#include "shell/ScreenFonts.h"
#include "support/StoreSupport.h"

#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace kivo::test {

// Dialogs that answer from a script and remember what they were asked.
class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        QString prompt;
        int style;
        QString title;
    };
    struct Input {
        QString prompt;
        QString title;
    };

    void MsgBox(const QString& prompt, int style, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& title) override;
    std::optional<std::int32_t> ShowColor() override;

    std::deque<QString> inputReplies;                     // "" once empty: the user cancelled
    std::deque<std::optional<std::int32_t>> colorReplies; // nothing once empty: cancelled
    QList<Message> messages;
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

// System figures set by the test before the credits window opens.
class ScriptedSystemInfo : public SystemInfo {
public:
    std::uint32_t GetWinFlags() override { return winFlags; }
    std::int64_t GetFreeSpace() override { return freeBytes; }
    std::int16_t GetFreeSystemResources() override { return freeResources; }

    std::uint32_t winFlags = WF_ENHANCED;
    std::int64_t freeBytes = 0;
    std::int16_t freeResources = 0;
};

// The program's forms over a temporary database, with scripted dialogs and fonts.
class Program {
public:
    explicit Program(const QString& extraSql = {}, QStringList fonts = {QStringLiteral("Liberation Sans")});
    ~Program();

    FormManager& forms() { return *manager; }
    // The user comes back to `form` from another window: the platform activates it.
    void comeBackTo(Form* form);
    template <class F> F* form(const QString& name) { return manager->find<F>(name); }
    // The status a handler's error ended the program with, for a test that expects the end; the
    // run stops instead of the process, and an end that no test takes fails the test.
    std::optional<int> takeProgramEnd() { return std::exchange(programEnd, std::nullopt); }

    TempDatabase database;
    ScriptedDialogs dialogs;
    ScriptedFonts fonts;
    ScriptedSystemInfo systemInfo;
    int lastFormClosedSignals = 0;

private:
    std::unique_ptr<FormManager> manager;
    std::optional<int> programEnd;
};

} // namespace kivo::test
