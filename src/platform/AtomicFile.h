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

// Flushes a folder's entries, so that a rename inside it survives a crash.
void SyncFolder(const std::filesystem::path& folder);
