/*
 * Runs a handler so that whatever it throws ends in a critical message box and then the program's
 * end; the first failure latches a flag that turns later runs and failures into no-ops.
 */
#include "HandlerGuard.h"

#include "Dialogs.h"

#include <cstdlib>
#include <exception>
#include <optional>

namespace kivo {

HandlerGuard::HandlerGuard(Dialogs& dialogs) : dialogs(dialogs), programEnd([](int status) { std::exit(status); }) {}

void HandlerGuard::run(const std::function<void()>& handler)
{
    if (failed)
        return;
    std::optional<QString> error;
    QString details;
    try {
        handler();
    } catch (const std::exception& thrown) {
        error = QString::fromUtf8(thrown.what());
        if (detailsOf)
            details = detailsOf(thrown);
    } catch (...) {
        error = QStringLiteral("Erro inesperado.");
    }
    if (error)
        fail(*error, details);
}

void HandlerGuard::fail(const QString& message, const QString& details)
{
    if (failed)
        return;
    // Set before the box opens, since its event loop can deliver events that come back into run()
    // or fail().
    failed = true;
    dialogs.MsgBox(message, Dialogs::Critical, Dialogs::AppTitle, details);
    programEnd(1);
}

} // namespace kivo
