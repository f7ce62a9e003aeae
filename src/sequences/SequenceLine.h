#pragma once
// One line of a sequence file turned into a colour step.
#include <string_view>

#include "sequences/LuventoColorSeqData.h"

// White space that is trimmed from both ends of a line (and of a sequence name).
inline constexpr std::string_view kSequenceBlanks = " \t\r\n\v\f";

// Trims the line, cuts it at every tab, ";" or "," and assigns the first `fieldsRead`
// fields in order to the step (the others are ignored: a reader of the ten plain fields
// leaves the fade time at 0). Returns the number of fields the line had: 0 for a blank
// line. Only a line of nine or more fields makes a step.
int ParseSequenceLine(std::string_view line, CLuventoColorSeqData& step,
                      int fieldsRead = CLuventoColorSeqData::kFieldCount);

// A field as the "%d" conversion reads it (leading blanks, optional sign, digits;
// anything after them ignored), clamped into [lower, upper]; -1 when it holds no number.
std::int32_t ParseSequenceField(std::string_view field, std::int32_t lower, std::int32_t upper);
