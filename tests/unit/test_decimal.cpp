// The store's decimal reader against one table, built with each implementation the program ships:
// the standard library's from_chars on the desktops, and in the browser, whose C++ library has no
// floating-point from_chars, strtod kept to what from_chars takes. Plain C++, so that it builds and
// runs under node as well as on the host.
#include "store/Decimal.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// A NaN equals nothing, itself included, so this value marks a case for same() to recognise and
// cannot be compared with ==.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* what;
    // A view carries its own length. The trailing NUL case depends on that: "1\0"sv is two
    // characters long, where the same literal without the sv suffix would end at the NUL and test
    // a plain "1".
    std::string_view text;
    // nullopt means the reader must refuse the text altogether. Numbers out of range are refused
    // too, not rounded to infinity or zero: "1e309" gives nothing, though "-inf" by name gives a
    // value.
    std::optional<double> expected;
};

using namespace std::string_view_literals;

constexpr Case cases[] = {
    {"an integer", "42", 42},
    {"a fraction", "-12.5", -12.5},
    {"no digit before the point", ".5", 0.5},
    {"no digit after the point", "5.", 5},
    {"an exponent", "1.5E3", 1500},
    {"a negative zero", "-0", -0.0},
    {"a zero far below the smallest", "0e-999", 0},
    {"the largest", "1.7976931348623157e308", std::numeric_limits<double>::max()},
    {"the smallest normal", "2.2250738585072014e-308", std::numeric_limits<double>::min()},
    {"a subnormal", "1e-310", 1e-310},
    {"the smallest subnormal", "4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    {"infinity by name", "-inf", -infinity},
    {"not a number by name", "nan", notANumber},
    {"beyond the largest", "1e309", std::nullopt},
    {"beyond the largest, negative", "-1.8e308", std::nullopt},
    {"nearer zero than the smallest", "1e-400", std::nullopt},
    {"an exponent too large to hold", "1e99999999999", std::nullopt},
    {"empty", "", std::nullopt},
    {"a sign alone", "-", std::nullopt},
    {"a point alone", ".", std::nullopt},
    {"a plus sign", "+1", std::nullopt},
    {"two signs", "--1", std::nullopt},
    {"a leading space", " 1", std::nullopt},
    {"a leading tab", "\t1", std::nullopt},
    {"a trailing space", "1 ", std::nullopt},
    {"trailing letters", "12abc", std::nullopt},
    {"an exponent without digits", "1e", std::nullopt},
    {"a decimal comma", "1,5", std::nullopt},
    {"a trailing NUL", "1\0"sv, std::nullopt},
    {"hexadecimal", "0x1p3", std::nullopt},
    {"hexadecimal without its prefix", "1p3", std::nullopt},
};

// Plain equality would be wrong twice over: -0.0 == 0.0 holds, and NaN == NaN does not.
bool same(std::optional<double> got, std::optional<double> expected)
{
    if (!got || !expected)
        return got.has_value() == expected.has_value();
    // Only the expected side is asked. If got alone is NaN, the comparison below is false and the
    // case fails as it should.
    if (std::isnan(*expected))
        return std::isnan(*got);
    return *got == *expected && std::signbit(*got) == std::signbit(*expected);
}

void print(std::optional<double> value)
{
    // Seventeen significant digits tell any two different doubles apart, so a result wrong in its
    // last bit still prints differently from the expected one.
    if (value)
        std::printf("%.17g", *value);
    else
        std::printf("nothing");
}

} // namespace

int main()
{
    int failed = 0;
    // A failure does not end the loop, so one run reports each wrong case.
    for (const Case& c : cases) {
        const std::optional<double> got = kivo::store::decimal(c.text);
        if (same(got, c.expected))
            continue;
        ++failed;
        std::printf("FAIL: %s: read ", c.what);
        print(got);
        std::printf(", not ");
        print(c.expected);
        std::printf("\n");
    }
    std::printf("%d of %zu decimals read wrong\n", failed, std::size(cases));
    return failed == 0 ? 0 : 1;
}
