/*
 * Maps each token to its spelling through one table indexed by the enum's values. Lookup runs the
 * other way: it is a linear scan that folds ASCII letters to upper case. ElementForKind picks the
 * element a data point kind is written under.
 */
#include "model/LuventoEditPrjXMLTokens.h"

#include <array>

#include "model/LuventoDataPoint.h"

namespace {

// Entry i must be the spelling of the token whose value is i, and the order must follow the enum
// exactly.
constexpr std::array<std::string_view, CLuventoEditPrjXMLTokens::Count> kNames = {
    "PVPROJECT", "VERSION",   "UPDATE",         "PROJECT",      "CREATION",  "MODIFICATION", "NAME",
    "AUTHOR",    "DESCRIPTION", "GID",          "LUVENTO",      "SETTINGS",  "CONNECTATSTART",
    "STATUSFOLDER", "CONNSTATE", "DEVICES",     "DEVICE",       "URL",       "USERNAME",     "PASSWORD",
    "ROOM",      "ALLROOMS",  "PVANALOG",       "PVBINARY",     "PVDATE",    "PVSTRING",     "VLTYPE",
    "ACCESS",    "VALUE",     "PVUNIT0",        "PVUNIT1",      "PVITEMS",   "PVFOLDER",
};

// Only ASCII a to z are folded; other bytes must match exactly.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

}  // namespace

std::string_view CLuventoEditPrjXMLTokens::GetName(Token token) {
  // A token outside 0 to Count-1 (None included) gives an empty view.
  return token >= 0 && token < Count ? kNames[token] : std::string_view();
}

CLuventoEditPrjXMLTokens::Token CLuventoEditPrjXMLTokens::Lookup(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (EqualsIgnoringCase(name, kNames[i])) return static_cast<Token>(i);
  return None;
}

CLuventoEditPrjXMLTokens::Token CLuventoEditPrjXMLTokens::ElementForKind(int kind) {
  switch (kind) {
    case DataPointKindBinary: return PvBinary;
    case DataPointKindAnalog: return PvAnalog;
    case DataPointKindDate: return PvDate;
    case DataPointKindString: return PvString;
    // Any other kind gives None, and the writer skips data points of that kind.
    default: return None;
  }
}
