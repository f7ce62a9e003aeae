/*
 * Checks a temporary directory one step at a time and stops at the first failure, returning that
 * step's error text from the string table with the directory filled in. Only when every step
 * passes, ending with a real file created and deleted in the directory, does it return nothing.
 */
#include "app/TemporaryDirectoryCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/StrPrintf.h"
#include "resources/StringTable.h"

namespace {

// The resource text is the format and the directory is its only argument.
std::string Text(unsigned id, const std::string& directory) {
  return StrPrintfV(LoadResourceString(id).c_str(), directory.c_str());
}

}  // namespace

std::optional<std::string> CheckTemporaryDirectory(const std::string& directory) {
  if (directory.empty()) return LoadResourceString(IDS_TEMPDIR_EMPTY);
  struct stat st{};
  if (stat(directory.c_str(), &st) != 0) return Text(IDS_TEMPDIR_NOT_EXIST, directory);
  if (!S_ISDIR(st.st_mode)) return Text(IDS_TEMPDIR_NOT_DIRECTORY, directory);
  if (access(directory.c_str(), W_OK) != 0) return Text(IDS_TEMPDIR_READ_ONLY, directory);

  std::string name = directory + "/ovraedt_XXXXXX";
  int fd = mkstemp(name.data());  // makes the unique name and the file in one step
  if (fd < 0) {
    // EINVAL means mkstemp refused the name template, so a separate text without the directory is
    // given; any other failure is reported as the directory not taking a file.
    return errno == EINVAL ? LoadResourceString(IDS_TEMPDIR_TEMP_NAME) : Text(IDS_TEMPDIR_CREATE_FILE, directory);
  }
  close(fd);
  // The probe file must also go; a failed delete is reported even though the create worked.
  if (unlink(name.c_str()) != 0) return Text(IDS_TEMPDIR_DELETE_FILE, directory);
  return std::nullopt;
}
