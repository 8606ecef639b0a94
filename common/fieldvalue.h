#pragma once

#include "common/date.h"

#include <string>
#include <string_view>
#include <variant>

// The typed value of one database field, or a value handed to the grid.
// Text is kept as the bytes the server sent (UTF-8 on our connection).
class FieldValue {
public:
    enum class Kind { None, Text, Number, Date, Logical };

    FieldValue() = default;
    static FieldValue text(std::string bytes) { return FieldValue(Variant(std::in_place_index<1>, std::move(bytes))); }
    static FieldValue number(double n) { return FieldValue(Variant(std::in_place_index<2>, n)); }
    static FieldValue date(Date d) { return FieldValue(Variant(std::in_place_index<3>, d)); }
    static FieldValue logical(bool b) { return FieldValue(Variant(std::in_place_index<4>, b)); }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNone() const { return kind() == Kind::None; }

    // Each accessor requires the matching kind.
    const std::string& asText() const { return std::get<1>(v_); }
    std::string& asText() { return std::get<1>(v_); }
    double asNumber() const { return std::get<2>(v_); }
    Date asDate() const { return std::get<3>(v_); }
    bool asLogical() const { return std::get<4>(v_); }
    // The text of a Text value; nothing for a value of any other kind.
    std::string_view textOrEmpty() const
    {
        return kind() == Kind::Text ? std::string_view(asText()) : std::string_view();
    }

    friend bool operator==(const FieldValue&, const FieldValue&) = default;

private:
    using Variant = std::variant<std::monostate, std::string, double, Date, bool>;
    explicit FieldValue(Variant v) : v_(std::move(v)) {}
    Variant v_;
};
