#pragma once
// Replaces a file so that a crash leaves either the old or the new content, never a
// torn one: temporary file in the same folder, flushed, renamed over the old name.
// Temporary files that a killed process left behind (".<name>.XXXXXX" beside <name>) are
// removed by a later write in the same folder, once no live write can own them.
#include <filesystem>
#include <string_view>
#include <system_error>

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                                    unsigned mode = 0644);

// The same sweep without waiting for the temporary files to age, for a caller that has the
// folder to itself (under its project's lock): every one that no live write holds goes.
void RemoveUnheldTemporaries(const std::filesystem::path& file);

// Flushes a folder's entries, so that a rename inside it survives a crash.
void SyncFolder(const std::filesystem::path& folder);

// Moves `from` to `stem`, or to "stem-1", "stem-2", ... when that name is taken: an
// existing file is never replaced. `kept` receives the name used (or last tried).
std::error_code RenameWithoutReplacing(const std::filesystem::path& from, const std::string& stem, std::string& kept);

// Modes for files that hold secrets and for the folders that keep them: the owner only
// (0600, 0700). A folder the administrator made set-group-ID is shared with its group:
// files made in it get 0660 and folders 02770, so that the group keeps access.
unsigned SecretFileMode(const std::filesystem::path& folder);
unsigned PrivateFolderMode(const std::filesystem::path& parent);
// The mode a replaced file keeps without its bits for others (an administrator's group
// setting survives a save), else SecretFileMode of its folder for a new file.
unsigned SecretFileModeFor(const std::filesystem::path& file);
