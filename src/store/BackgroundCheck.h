#pragma once

#include "Connection.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct sqlite3;

namespace kivo::store {

// The full quick check of a phrase file, on a read-only connection of its own in a thread of its
// own, so that a large file is checked without slowing the start. Ending it stops the check.
class BackgroundCheck {
public:
    // What the check found, or nothing when the file is sound.
    using Finished = std::function<void(const std::optional<StoreError>& damage)>;
    // The phrases that the phrase cursors pass over, the Null ones, in a message for the user.
    using LeftOut = std::function<void(const std::string& phrases)>;

    // `finished` runs on the check's thread once the check has run to its end; a check that was
    // stopped or could not read the file says nothing. Given `leftOut`, the phrases of a sound file
    // are looked at too, and `leftOut` runs before `finished` when some are Null.
    BackgroundCheck(std::filesystem::path file, Finished finished, LeftOut leftOut = {});
    ~BackgroundCheck();
    BackgroundCheck(const BackgroundCheck&) = delete;
    BackgroundCheck& operator=(const BackgroundCheck&) = delete;

private:
    void run(const std::filesystem::path& file);
    bool stopped();

    Finished finished;
    LeftOut leftOut;
    std::mutex guard;
    // The connection at work, for the interrupt, while it is open.
    sqlite3* working = nullptr;
    bool stopping = false;
    std::thread worker;
};

} // namespace kivo::store
