/*
 * Reads and writes the grid's six column widths as one comma-separated text in the settings store.
 * Read falls back to the defaults when there is no store or the text does not parse.
 */
#include "ui/editor/KelLuventoEditorColumnWidths.h"

#include <cstdio>

#include "platform/StrPrintf.h"
#include "support/RegistryAccess.h"

std::optional<CKelLuventoEditorColumnWidths::Widths> CKelLuventoEditorColumnWidths::Parse(const std::string& text) {
  unsigned w[6] = {};
  // %u skips blanks, so "50, 250" and "50,250" both read; with fewer than six numbers, nothing is
  // returned.
  if (std::sscanf(text.c_str(), "%u,%u,%u,%u,%u,%u", &w[0], &w[1], &w[2], &w[3], &w[4], &w[5]) != 6)
    return std::nullopt;
  Widths widths;
  for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = static_cast<int>(w[i]);
  return widths;
}

std::string CKelLuventoEditorColumnWidths::Format(const Widths& widths) {
  std::string text = StrPrintf("%u", static_cast<unsigned>(widths[0]));
  for (std::size_t i = 1; i < widths.size(); ++i) text += StrPrintf(", %u", static_cast<unsigned>(widths[i]));
  return text;
}

CKelLuventoEditorColumnWidths::Widths CKelLuventoEditorColumnWidths::Read(const CRegistryAccess* store) {
  if (!store) return Defaults();
  return Parse(store->ReadText(kSection, kValue, std::string())).value_or(Defaults());
}

void CKelLuventoEditorColumnWidths::Write(CRegistryAccess* store, const Widths& widths) {
  if (store) store->WriteText(kSection, std::string_view(kValue), std::string_view(Format(widths)));
}
