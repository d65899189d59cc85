/*
 * Holds one field as exactly one of five kinds: nothing, integer, real, text or bytes.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kivo::store {

// A field's value as the engine holds it.
class Value {
public:
    // A type of its own, so that the variant can tell bytes from text.
    struct Blob {
        std::string bytes;
        bool operator==(const Blob&) const = default;
    };

    // Null, since the variant starts as its first alternative.
    Value() = default;
    Value(std::int64_t number) : data(number) {}
    Value(int number) : data(static_cast<std::int64_t>(number)) {}
    Value(double number) : data(number) {}
    Value(std::string text) : data(std::move(text)) {}
    Value(const char* text) : data(std::string(text)) {}
    Value(Blob blob) : data(std::move(blob)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data); }
    bool isText() const { return std::holds_alternative<std::string>(data); }
    // The value's text form; nothing for Null.
    std::optional<std::string> toText() const;
    const auto& raw() const { return data; }

    // The kinds must match too: integer 1 and real 1.0 are unequal.
    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, Blob> data;
};

} // namespace kivo::store
