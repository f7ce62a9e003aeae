/*
 * Reads, writes and moves aside one JSON file in the project folder. Read tells a missing file
 * (null value, no problem) apart from one that exists but cannot be opened. It parses without
 * exceptions, and text that does not parse is renamed with the time before the caller gets a null
 * value.
 */
#include "app/LuventoProjectSideFile.h"

#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"

CLuventoProjectSideFile::Content CLuventoProjectSideFile::Read(const std::string& now) const {
  Content content;
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // When exists itself fails, it reports through ec and the file counts as missing.
    if (std::filesystem::exists(file_, ec)) content.problem = "the file " + file_.string() + " cannot be read";
    return content;
  }
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  // With false, parsing throws nothing and a failure yields a discarded value.
  nlohmann::json value = nlohmann::json::parse(text.str(), nullptr, false);
  if (!value.is_discarded()) {
    content.value = std::move(value);
    return content;
  }
  content.problem = MoveAside(now, "does not parse");
  return content;
}

std::string CLuventoProjectSideFile::MoveAside(const std::string& now, const std::string& why) const {
  // Out of the way first, so that the next write does not replace what someone may mend.
  std::string kept = file_.string() + ".damaged-" + now;
  // The rename does not replace an existing file; when it fails the file stays where it is and the
  // message gives the reason.
  if (const std::error_code ec = RenameWithoutReplacing(file_, kept, kept))
    return "the file " + file_.string() + " " + why + " and could not be moved aside (" + ec.message() + ")";
  return "the file " + file_.string() + " " + why + "; it was moved to " + kept;
}

std::string CLuventoProjectSideFile::Write(const nlohmann::json& value) const {
  // Dumped with an indent of one space; an error code becomes its message text.
  const std::error_code error = WriteFileAtomically(file_, value.dump(1), SecretFileModeFor(file_));
  return error ? error.message() : std::string();
}
