#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace kivo {

class Dialogs;

// The one way the forms runtime calls a handler, so that no error crosses Qt: an error that a
// handler lets out is shown with its message, and the program ends with status 1 once the handler
// has returned. From the error on, no handler runs, not even from the message box's event loop.
class HandlerGuard {
public:
    // How the program ends; std::exit unless a test ends its run instead.
    using ProgramEnd = std::function<void(int status)>;
    // What an error that a handler lets out has behind the box's details button: the layers above
    // know their errors' details, the runtime does not.
    using DetailsOf = std::function<QString(const std::exception& error)>;

    explicit HandlerGuard(Dialogs& dialogs);

    void run(const std::function<void()>& handler);
    // Reports `message`, with the engine's `details` behind the box's details button, and ends the
    // program, as for an error out of a handler.
    void fail(const QString& message, const QString& details = {});
    bool hasFailed() const { return failed; }

    void setProgramEnd(ProgramEnd end) { programEnd = std::move(end); }
    void setDetailsOf(DetailsOf details) { detailsOf = std::move(details); }

private:
    Dialogs& dialogs;
    ProgramEnd programEnd;
    DetailsOf detailsOf;
    bool failed = false;
};

} // namespace kivo
