#include "ShellSupport.h"

#include <algorithm>

namespace kivo::test {

void ScriptedDialogs::MsgBox(const QString& prompt, int style, const QString& title, const QString& details)
{
    messages.append({prompt, style, title, details});
    if (onMessage)
        onMessage();
}

QString ScriptedDialogs::InputBox(const QString& prompt, const QString& title)
{
    inputs.append({prompt, title});
    if (inputReplies.empty())
        return QString();
    QString reply = inputReplies.front();
    inputReplies.pop_front();
    return reply;
}

std::optional<std::int32_t> ScriptedDialogs::ShowColor()
{
    ++colorRequests;
    if (colorReplies.empty())
        return std::nullopt;
    auto reply = colorReplies.front();
    colorReplies.pop_front();
    return reply;
}

void MockClock::sleepUntil(TimePoint due)
{
    sleeps.append(due);
    // A due time already past must not turn the clock back: at 50, a sleep until 30 is recorded
    // but leaves it at 50.
    current = std::max(current, due);
}

} // namespace kivo::test
