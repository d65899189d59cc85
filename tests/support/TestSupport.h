#pragma once

#include "shell/FormManager.h"
#include "support/ShellSupport.h"
#include "support/StoreSupport.h"
#include "windows/credits/SystemInfo.h"

#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace kivo::test {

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
    // The opening sequence of the credits runs on it, at once however long it would take.
    MockClock clock;
    int lastFormClosedSignals = 0;

private:
    std::unique_ptr<FormManager> manager;
    std::optional<int> programEnd;
};

} // namespace kivo::test
