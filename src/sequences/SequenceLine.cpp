/*
 * Trims a sequence-file line and cuts it at tabs, semicolons and commas. Each of the first fields
 * is parsed into an integer clamped to that field's bounds and stored into the step in order, and
 * every field is counted, including the ones that are not stored.
 */
#include "sequences/SequenceLine.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view kSeparators = "\t;,";

std::string_view Trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(kSequenceBlanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kSequenceBlanks);
  return text.substr(first, last - first + 1);
}

bool IsBlank(char c) { return kSequenceBlanks.find(c) != std::string_view::npos; }

}  // namespace

std::int32_t ParseSequenceField(std::string_view field, std::int32_t lower, std::int32_t upper) {
  std::size_t i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  // An empty field, or a sign with no digit after it, gives kNotSet at once, without clamping.
  if (i >= field.size() || field[i] < '0' || field[i] > '9') return CLuventoColorSeqData::kNotSet;
  // Saturate instead of overflowing: any number beyond the bounds clamps the same way.
  std::int64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    if (value < 100000000000LL) value = value * 10 + (field[i] - '0');
  if (negative) value = -value;
  if (value < lower) return lower;
  if (value > upper) return upper;
  return static_cast<std::int32_t>(value);
}

int ParseSequenceLine(std::string_view line, CLuventoColorSeqData& step, int fieldsRead) {
  // Fields past kFieldCount are still counted but never stored, so a large fieldsRead cannot write
  // beyond the step's fields.
  fieldsRead = std::min(fieldsRead, CLuventoColorSeqData::kFieldCount);
  std::string_view rest = Trim(line);
  if (rest.empty()) return 0;
  int count = 0;
  for (;;) {
    std::size_t cut = rest.find_first_of(kSeparators);
    std::string_view field = rest.substr(0, cut);
    if (count < fieldsRead) {
      std::int32_t value = ParseSequenceField(field, CLuventoColorSeqData::LowerBound(count),
                                              CLuventoColorSeqData::UpperBound(count));
      // An empty or non-numeric waiting time means the default of one second, an empty
      // fade time a jump.
      if (count == CLuventoColorSeqData::kWaitTimeField && value == CLuventoColorSeqData::kNotSet) value = 1;
      if (count == CLuventoColorSeqData::kFadeTimeField && value == CLuventoColorSeqData::kNotSet) value = 0;
      step.FieldAt(count) = value;
    }
    ++count;
    // A separator that ends the line opens no further field.
    if (cut == std::string_view::npos || cut + 1 == rest.size()) break;
    rest.remove_prefix(cut + 1);
  }
  return count;
}
