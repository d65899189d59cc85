#pragma once

#include "Database.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kivo::store {

// The look of the oracle window as the Config row holds it, field by field.
struct Appearance {
    std::string lbl1font;
    std::string lbl1caption;
    std::int32_t lbl1cor = 0;
    std::string txtFont;
    std::int32_t txtCor = 0;
    std::string cmdCaption;
    bool lbl1sublinhado = false;
    bool lbl1bold = false;
    bool lbl1italic = false;
    bool txtbold = false;
    bool Txtitalic = false;
};

// Reading a field of the row. A Null field, or one that does not convert, reads as nothing, so
// that the property it feeds keeps what it has.
// Text, with spaces removed at both ends.
std::optional<std::string> readText(const Dynaset& row, const std::string& field);
// A colour from a number or from the decimal text of one, spaces around it allowed; it must fit
// in 32 bits.
std::optional<std::int32_t> readColor(const Dynaset& row, const std::string& field);
// A flag: any non-zero number is true.
std::optional<bool> readFlag(const Dynaset& row, const std::string& field);

// Writes the look into the first row of Config through a connection of its own, in one
// transaction; texts are written as they stand. A second row is never touched.
class AppearanceWriter {
public:
    // The folder that holds the phrase file.
    explicit AppearanceWriter(const std::filesystem::path& folder);
    void save(const Appearance& look);

private:
    Database database;
};

} // namespace kivo::store
