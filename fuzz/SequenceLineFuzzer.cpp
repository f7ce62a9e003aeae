// Any bytes as one line of a sequence file: the parser must not crash and every step it
// makes must hold only unset channels or values within the field bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sequences/SequenceLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  CLuventoColorSeqData step;
  int fields = ParseSequenceLine(line, step);
  if (fields < 0) std::abort();
  std::string_view trimmed = line;
  while (!trimmed.empty() && kSequenceBlanks.find(trimmed.front()) != std::string_view::npos) trimmed.remove_prefix(1);
  if ((fields == 0) != trimmed.empty()) std::abort();
  for (int i = 0; i < CLuventoColorSeqData::kFieldCount; ++i) {
    std::int32_t v = step.FieldAt(i);
    bool inRange = v >= CLuventoColorSeqData::LowerBound(i) && v <= CLuventoColorSeqData::UpperBound(i);
    bool unsetChannel = v == CLuventoColorSeqData::kNotSet && i < CLuventoColorSeqData::kFieldCount - 1;
    if (!inRange && !unsetChannel) std::abort();
  }
  return 0;
}
