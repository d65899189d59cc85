/*
 * Carries the appearance settings between a row of the Config table and typed members. A single
 * list of field names paired with members drives the name list, the reading and the writing, so
 * the three agree on fields and order. Each visitor picks its conversion from the member's type at
 * compile time. Reading leaves a setting empty when its field cannot be read or converted and goes
 * on with the rest, while saving edits the first record and lets errors reach the caller.
 */
#include "Appearance.h"

#include "Decimal.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace kivo::store {

namespace {

// Strips spaces only, so tabs and line breaks stay; text of nothing but spaces becomes empty.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<double> number(const Value& value)
{
    if (const auto* n = std::get_if<std::int64_t>(&value.raw()))
        return static_cast<double>(*n);
    if (const auto* x = std::get_if<double>(&value.raw()))
        return *x;
    if (!value.isText())
        return std::nullopt;
    const std::string text = trimmed(*value.toText());
    const bool plus = text.starts_with('+');
    // A decimal takes no plus sign; one sign in all, so "+-5" is not a number.
    if (plus && text.size() > 1 && text[1] == '-')
        return std::nullopt;
    // The plus sign is skipped here: " +12 " is trimmed to "+12" and decimal gets "12".
    const std::optional<double> parsed = decimal(std::string_view(text).substr(plus ? 1 : 0));
    if (!parsed || !std::isfinite(*parsed))
        return std::nullopt;
    return parsed;
}

// The eleven fields of Config, in the order both ways handle them, each with its member.
template <class Look, class Visit> void forEachField(Look& look, Visit&& visit)
{
    // The names go unchanged to the row's field calls, so each must match its column. A member of
    // a new type also needs a branch in both readAppearance and save.
    visit("lbl1font", look.lbl1font);
    visit("lbl1caption", look.lbl1caption);
    visit("lbl1cor", look.lbl1cor);
    visit("txtFont", look.txtFont);
    visit("txtCor", look.txtCor);
    visit("cmdCaption", look.cmdCaption);
    visit("lbl1sublinhado", look.lbl1sublinhado);
    visit("lbl1bold", look.lbl1bold);
    visit("lbl1italic", look.lbl1italic);
    visit("txtbold", look.txtbold);
    visit("Txtitalic", look.Txtitalic);
}

} // namespace

const std::vector<std::string>& appearanceFieldNames()
{
    // Built on the first call and kept; the default Appearance only supplies members to visit, and
    // their values are ignored.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        Appearance look;
        forEachField(look, [&](const char* name, const auto&) { all.emplace_back(name); });
        return all;
    }();
    return names;
}

// A field that cannot be read at all (gone, or the file failing) is as good as Null here.
static Value fieldOrNull(const Dynaset& row, const std::string& field)
{
    try {
        return row.field(field);
    } catch (const StoreError&) {
        return Value();
    }
}

std::optional<std::string> readText(const Dynaset& row, const std::string& field)
{
    const auto text = fieldOrNull(row, field).toText();
    // Null gives nothing, but a text of spaces gives an empty string: callers can tell the two
    // apart.
    if (!text)
        return std::nullopt;
    return trimmed(*text);
}

std::optional<std::int32_t> readColor(const Dynaset& row, const std::string& field)
{
    const auto value = number(fieldOrNull(row, field));
    if (!value)
        return std::nullopt;
    // Whole numbers of colour; a fraction rounds half to even, as the original conversion did.
    const double whole = std::nearbyint(*value);
    // Tested after rounding and before the cast, which is undefined out of range: 2147483647.5
    // rounds to 2147483648 and is refused.
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}

std::optional<bool> readFlag(const Dynaset& row, const std::string& field)
{
    const Value value = fieldOrNull(row, field);
    if (value.isText()) {
        const std::string text = trimmed(*value.toText());
        if (text == "True" || text == "true" || text == "Verdadeiro")
            return true;
        if (text == "False" || text == "false" || text == "Falso")
            return false;
    }
    // Text that is none of these words is still tried as a number, so "0" reads as false.
    const auto n = number(value);
    if (!n)
        return std::nullopt;
    return *n != 0;
}

AppearanceRead readAppearance(const Dynaset& row)
{
    AppearanceRead look;
    forEachField(look, [&](const std::string& field, auto& value) {
        using Kind = typename std::remove_reference_t<decltype(value)>::value_type;
        if constexpr (std::is_same_v<Kind, std::string>)
            value = readText(row, field);
        else if constexpr (std::is_same_v<Kind, bool>)
            value = readFlag(row, field);
        else
            value = readColor(row, field);
    });
    return look;
}

AppearanceWriter::AppearanceWriter(const std::filesystem::path& folder) : database(phraseFile(folder)) {}

void AppearanceWriter::save(const Appearance& look)
{
    Dynaset config = database.CreateDynaset("Config");
    config.MoveFirst();
    config.Edit();
    forEachField(look, [&](const std::string& field, const auto& value) {
        using Kind = std::decay_t<decltype(value)>;
        // True is stored as -1, which readFlag takes back as any nonzero number. A text member
        // without a value is skipped, so its column is not set.
        if constexpr (std::is_same_v<Kind, bool>)
            config.setField(field, Value(value ? -1 : 0));
        else if constexpr (std::is_same_v<Kind, std::int32_t>)
            config.setField(field, Value(value));
        else if (value)
            config.setField(field, Value(*value));
    });
    // Reached only when every setField has returned; an exception from one leaves Update uncalled.
    config.Update();
}

} // namespace kivo::store
