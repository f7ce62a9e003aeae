#include "SequenceCommand.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "CommandLine.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"
#include "sequences/LuventoColorSequence.h"

const char* const kSequenceParseUsage =
    "kelluvento sequence parse FILE\n"
    "    Reads FILE as the editor reads a sequence and prints its steps; unset channels\n"
    "    are -1.\n";

int RunSequenceParse(const std::vector<std::string>& args) {
  CommandLine cl(args, {}, {});
  if (cl.Positional().size() != 1) throw UsageError("sequence parse takes exactly one FILE");
  const std::string& file = cl.Positional().front();

  CLuventoColorSequence sequence;
  if (!sequence.LoadFromFile(file)) {
    std::cerr << StrPrintfV(LoadResourceString(IDS_SEQ_LOAD_FAILED).c_str(), file.c_str()) << "\n";
    return 1;
  }
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (const CLuventoColorSeqData& s : sequence.GetSteps()) {
    steps.push_back(nlohmann::ordered_json{{"red", s.red},
                     {"green", s.green},
                     {"blue", s.blue},
                     {"white", s.white},
                     {"acv", s.acv},
                     {"colorTemperature", s.colorTemperature},
                     {"lightness", s.lightness},
                     {"x", s.x},
                     {"y", s.y},
                     {"waitTime", s.waitTime}});
  }
  std::cout << nlohmann::ordered_json{{"file", file}, {"steps", steps}}.dump() << "\n";
  return 0;
}
