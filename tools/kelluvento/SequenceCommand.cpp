/*
 * Runs "sequence parse": it takes exactly one FILE and first uses ReadRegularFile to refuse a path
 * that is not a regular file or is too large. It then lets CLuventoColorSequence load the same
 * path the way the editor does. Every step's channels are printed as JSON under the file name. The
 * exit status is 2 for a refused file, 1 when the sequence loader fails, and 0 once the JSON is
 * printed.
 */
#include "SequenceCommand.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "CommandLine.h"
#include "JsonOutput.h"
#include "platform/RegularFile.h"
#include "platform/Utf8.h"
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

  // Only a regular file of a sequence's size: a FIFO or a device is refused at once.
  constexpr std::uint64_t kMaxSequenceFileSize = 16ull * 1000 * 1000;
  std::string content;
  // The limit is 16,000,000 bytes, a decimal count and not 16 MiB.
  const ReadFileResult read = ReadRegularFile(file, kMaxSequenceFileSize, content);
  CLuventoColorSequence sequence;
  // Only these two results stop the command here with status 2. Any other result, such as a
  // missing file, is left to LoadFromFile below.
  if (read == ReadFileResult::NotRegular || read == ReadFileResult::TooLarge) {
    std::cerr << "kelluvento: cannot load '" << Utf8Repair(file) << "': " << DescribeReadFileResult(read, kMaxSequenceFileSize)
              << "\n";
    return 2;
  }
  if (!sequence.LoadFromFile(file)) {
    // The message is a printf-style format from the string table and takes the file name. The
    // result goes through Utf8Repair like every path printed to standard error.
    std::cerr << Utf8Repair(StrPrintfV(LoadResourceString(IDS_SEQ_LOAD_FAILED).c_str(), file.c_str())) << "\n";
    return 1;
  }
  // ordered_json keeps insertion order, so each step's keys print from red to fadeMs exactly as
  // listed. An empty sequence prints an empty array.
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
                                           {"waitTime", s.waitTime},
                                           {"fadeMs", s.fadeMs}});
  }
  PrintJson(std::cout, nlohmann::ordered_json{{"file", file}, {"steps", steps}});
  return 0;
}
