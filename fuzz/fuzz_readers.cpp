// Feeds arbitrary Config rows and phrases to the store's readers: every SQLite type, any length,
// any bytes. The input is read front to back, a type byte and its payload for each value.
#include "store/Appearance.h"
#include "store/Database.h"

#include <QString>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

using namespace kivo::store;
namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 11> ConfigFields{"lbl1font",   "lbl1caption", "lbl1cor",        "txtFont",
                                                   "txtCor",     "cmdCaption",  "lbl1sublinhado", "lbl1bold",
                                                   "lbl1italic", "txtbold",     "Txtitalic"};

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz_readers: %s\n", what);
    std::abort();
}

class Input {
public:
    Input(const std::uint8_t* data, size_t size) : data(data), size(size) {}

    std::uint8_t byte() { return size ? (--size, *data++) : 0; }

    std::uint64_t word()
    {
        std::uint64_t w = 0;
        for (int i = 0; i < 8; ++i)
            w |= std::uint64_t(byte()) << (8 * i);
        return w;
    }

    // Lengths up to 64 KiB, so a value can be long without starving the ones after it.
    std::string bytes()
    {
        size_t length = byte();
        if (length == 0xff)
            length = byte() | (size_t(byte()) << 8);
        length = std::min(length, size);
        std::string out(reinterpret_cast<const char*>(data), length);
        data += length;
        size -= length;
        return out;
    }

    Value value()
    {
        switch (byte() % 5) {
        case 0:
            return Value();
        case 1:
            return Value(static_cast<std::int64_t>(word()));
        case 2: {
            const std::uint64_t bits = word();
            double number;
            std::memcpy(&number, &bits, sizeof number);
            return Value(number);
        }
        case 3:
            return Value(bytes());
        default:
            return Value(Value::Blob{bytes()});
        }
    }

private:
    const std::uint8_t* data;
    size_t size;
};

void bind(sqlite3_stmt* statement, int index, const Value& value)
{
    const auto& raw = value.raw();
    if (const auto* n = std::get_if<std::int64_t>(&raw))
        sqlite3_bind_int64(statement, index, *n);
    else if (const auto* x = std::get_if<double>(&raw))
        sqlite3_bind_double(statement, index, *x);
    else if (const auto* s = std::get_if<std::string>(&raw))
        sqlite3_bind_text(statement, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else if (const auto* b = std::get_if<Value::Blob>(&raw))
        sqlite3_bind_blob(statement, index, b->bytes.data(), static_cast<int>(b->bytes.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(statement, index);
}

// What the engine gives back for a value stored in a column without affinity.
Value stored(const Value& value)
{
    if (const auto* x = std::get_if<double>(&value.raw()); x && std::isnan(*x))
        return Value();
    return value;
}

std::string slurp(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One database file with a writer of its own; the store reads it through its own connection.
struct Store {
    Store(const fs::path& path, const std::string& schema) : path(path)
    {
        if (sqlite3_open(path.c_str(), &writer) != SQLITE_OK ||
            sqlite3_exec(writer, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(writer, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;", nullptr, nullptr,
                         nullptr) != SQLITE_OK)
            fault(sqlite3_errmsg(writer));
        std::string sql = "UPDATE Config SET ";
        for (size_t i = 0; i < ConfigFields.size(); ++i)
            sql += std::string(i ? ", " : "") + ConfigFields[i] + " = ?" + std::to_string(i + 1);
        sql += "; ";
        sqlite3_prepare_v2(writer, sql.c_str(), -1, &config, nullptr);
        sqlite3_prepare_v2(writer, "UPDATE Pergs SET Perg = ?1", -1, &perg, nullptr);
        sqlite3_prepare_v2(writer, "UPDATE Resps SET Resp = ?1", -1, &resp, nullptr);
        if (!config || !perg || !resp)
            fault(sqlite3_errmsg(writer));
        reader.emplace(path);
    }

    void write(sqlite3_stmt* statement, const Value* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            bind(statement, static_cast<int>(i + 1), values[i]);
        if (sqlite3_step(statement) != SQLITE_DONE)
            fault(sqlite3_errmsg(writer));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    fs::path path;
    sqlite3* writer = nullptr;
    sqlite3_stmt* config = nullptr;
    sqlite3_stmt* perg = nullptr;
    sqlite3_stmt* resp = nullptr;
    std::optional<Database> reader;
};

std::string untypedSchema()
{
    std::string sql = "CREATE TABLE Pergs (Perg); CREATE TABLE Resps (Resp); CREATE TABLE Config (";
    for (size_t i = 0; i < ConfigFields.size(); ++i)
        sql += std::string(i ? ", " : "") + ConfigFields[i];
    return sql + "); INSERT INTO Config DEFAULT VALUES;";
}

struct Fixture {
    Fixture()
    {
        // libFuzzer ends without running exit handlers, so the files live in a folder of the
        // working directory that every run starts afresh.
        folder = fs::current_path() / "databases";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string rows = "INSERT INTO Pergs VALUES ('p'); INSERT INTO Resps VALUES ('r');";
        // The program's own schema, whose column affinities convert some values on the way in, and
        // one without affinities, which keeps every value as it was bound.
        typed.emplace(folder / "typed.mdb", slurp(KIVO_SQL_SCHEMA) + rows);
        untyped.emplace(folder / "untyped.mdb", untypedSchema() + rows);
    }

    static Fixture& fixture()
    {
        static Fixture instance;
        return instance;
    }

    fs::path folder;
    std::optional<Store> typed;
    std::optional<Store> untyped;
};

bool trimmedAtBothEnds(const std::string& text)
{
    return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

void readRow(const Dynaset& row, const std::array<Value, 11>& written, bool exact)
{
    for (size_t i = 0; i < ConfigFields.size(); ++i) {
        const std::string name = ConfigFields[i];
        const Value value = row.field(name);
        if (exact && !(value == stored(written[i])))
            fault("a field read back differs from what was stored");
        // Every reader meets every kind of value, not just the kind its field is meant to hold.
        const auto text = readText(row, name);
        const auto colour = readColor(row, name);
        const auto flag = readFlag(row, name);
        if (text.has_value() != value.toText().has_value())
            fault("a text read as nothing, or nothing as a text");
        if (text && !trimmedAtBothEnds(*text))
            fault("a text kept a space at one end");
        if (const auto* n = std::get_if<std::int64_t>(&value.raw())) {
            const bool fits = *n >= INT32_MIN && *n <= INT32_MAX;
            if (fits != colour.has_value() || (fits && *colour != *n))
                fault("a whole number read as the wrong colour");
            if (flag != (*n != 0))
                fault("a whole number read as the wrong flag");
        }
        if (value.isNull() && (text || colour || flag))
            fault("Null read as a value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    Fixture& fixture = Fixture::fixture();
    Input input(data, size);
    const bool exact = input.byte() & 1;
    Store& store = exact ? *fixture.untyped : *fixture.typed;

    std::array<Value, 11> config;
    for (Value& v : config)
        v = input.value();
    const Value perg = input.value();
    const Value resp = input.value();
    store.write(store.config, config.data(), config.size());
    store.write(store.perg, &perg, 1);
    store.write(store.resp, &resp, 1);

    Dynaset row = store.reader->CreateDynaset("Config");
    row.MoveFirst();
    readRow(row, config, exact);

    // The phrases as the oracle reads them: text at once, a Null as "".
    for (const auto& [table, field] : {std::pair("Pergs", "Perg"), std::pair("Resps", "Resp")}) {
        Dynaset phrases = store.reader->CreateDynaset(table);
        const Value value = phrases.field(field);
        const QString phrase = QString::fromStdString(value.toText().value_or(std::string()));
        if (value.isNull() && !phrase.isEmpty())
            fault("a Null phrase read as text");
        advanceWithWrap(phrases);
    }
    return 0;
}
