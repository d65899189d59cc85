// Writes a fresh SQLite database from SQL source files: mkdb OUT.mdb FILE.sql...
#include "store/Files.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Runs the SQL files in argument order over one connection to a temporary database, so a later
// file can use tables an earlier one made. The target is replaced only after each file has run
// without error. Exit status 2 means too few arguments, 1 a later failure.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.mdb FILE.sql...\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".tmp";
    // A failed run leaves its .tmp behind, and SQLite would reopen it with the old tables still
    // inside.
    std::remove(tmp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "mkdb: %s: %s\n", tmp.c_str(), sqlite3_errmsg(db));
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "mkdb: cannot read %s\n", argv[i]);
            return 1;
        }
        std::stringstream sql;
        sql << in.rdbuf();
        char* err = nullptr;
        if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "mkdb: %s: %s\n", argv[i], err);
            return 1;
        }
    }
    // Closed before the swap because Windows can refuse to rename a file that is still open.
    sqlite3_close(db);
    // Replaced whole, so a failed build never leaves half a database beside the program.
    namespace store = kivo::store;
    if (const std::error_code error = store::replaceFile(store::pathFromUtf8(tmp), store::pathFromUtf8(out))) {
        std::fprintf(stderr, "mkdb: %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}
