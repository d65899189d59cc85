#include "Appearance.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kivo::store {

namespace {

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
    double parsed = 0;
    const char* end = text.data() + text.size();
    const bool plus = text.starts_with('+');
    // from_chars takes no plus sign; one sign in all, so "+-5" is not a number.
    if (plus && text.size() > 1 && text[1] == '-')
        return std::nullopt;
    const char* start = text.data() + (plus ? 1 : 0);
    const auto [stop, error] = std::from_chars(start, end, parsed);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

} // namespace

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
    const auto n = number(value);
    if (!n)
        return std::nullopt;
    return *n != 0;
}

AppearanceWriter::AppearanceWriter(const std::filesystem::path& folder) : database(phraseFile(folder)) {}

void AppearanceWriter::save(const Appearance& look)
{
    auto flag = [](bool on) { return Value(on ? -1 : 0); };
    Dynaset config = database.CreateDynaset("Config");
    config.MoveFirst();
    config.Edit();
    config.setField("lbl1font", Value(look.lbl1font));
    config.setField("lbl1caption", Value(look.lbl1caption));
    config.setField("lbl1cor", Value(look.lbl1cor));
    config.setField("txtFont", Value(look.txtFont));
    config.setField("txtCor", Value(look.txtCor));
    config.setField("cmdCaption", Value(look.cmdCaption));
    config.setField("lbl1sublinhado", flag(look.lbl1sublinhado));
    config.setField("lbl1bold", flag(look.lbl1bold));
    config.setField("lbl1italic", flag(look.lbl1italic));
    config.setField("txtbold", flag(look.txtbold));
    config.setField("Txtitalic", flag(look.Txtitalic));
    config.Update();
}

} // namespace kivo::store
