#pragma once

#include "Database.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kivo::store {

// The look of the oracle window as the Config row holds it, a member for each field under the
// field's name; Appearance.cpp lists them once for reading and writing. `Field<T>` is T in a look to
// save, and std::optional<T> in a look read, where a field that reads as nothing (readText below)
// leaves the property it feeds as it is.
template <template <class> class Field> struct AppearanceFields {
    Field<std::string> lbl1font{};
    Field<std::string> lbl1caption{};
    Field<std::int32_t> lbl1cor{};
    Field<std::string> txtFont{};
    Field<std::int32_t> txtCor{};
    Field<std::string> cmdCaption{};
    Field<bool> lbl1sublinhado{};
    Field<bool> lbl1bold{};
    Field<bool> lbl1italic{};
    Field<bool> txtbold{};
    Field<bool> Txtitalic{};
};
// In a look to save, a text may be nothing: the row then keeps that field as it is, byte for byte.
template <class T> using Given = std::conditional_t<std::is_same_v<T, std::string>, std::optional<T>, T>;
using Appearance = AppearanceFields<Given>;
using AppearanceRead = AppearanceFields<std::optional>;

// The names of the fields above, in their order: what a copy of the look carries over.
const std::vector<std::string>& appearanceFieldNames();

// Every field of the row's current record, each by its kind below.
AppearanceRead readAppearance(const Dynaset& row);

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
// transaction; texts given are written as they stand. A second row is never touched.
class AppearanceWriter {
public:
    // The folder that holds the phrase file.
    explicit AppearanceWriter(const std::filesystem::path& folder);
    void save(const Appearance& look);

private:
    Database database;
};

} // namespace kivo::store
