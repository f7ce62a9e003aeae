/*
 * Converts a tagged value to a number or to text by switching on its type tag; empty, null and
 * interface values give no number and an empty text.
 */
#include "platform/Variant.h"


#include "platform/CLocale.h"

std::optional<double> Variant::ToDouble() const {
  switch (GetType()) {
    case Type::Int32: return Int32();
    case Type::Double: return Double();
    case Type::Bool: return Bool() ? 1.0 : 0.0;
    case Type::Text: return ParseDoubleC(Text());
    default: return std::nullopt;
  }
}

std::string Variant::ToText() const {
  switch (GetType()) {
    case Type::Int32: return std::to_string(Int32());
    case Type::Double: return FormatDoubleC(Double());
    case Type::Bool: return Bool() ? "1" : "0";
    case Type::Text: return Text();
    default: return {};
  }
}
