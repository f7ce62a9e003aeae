#pragma once
// Reading a whole input file safely: only a regular file, and only up to a size limit,
// so that a FIFO, a device such as /dev/zero or a huge file is refused at once instead
// of blocking or filling the memory.
#include <cstdint>
#include <filesystem>
#include <string>

enum class ReadFileResult { Ok, NotFound, NotRegular, TooLarge, Failed };

// Refuse: a symbolic link as the last part of the name is refused like any file that is
// not a regular one (NotRegular).
enum class LinkPolicy { Follow, Refuse };

ReadFileResult ReadRegularFile(const std::filesystem::path& file, std::uint64_t maxSize, std::string& content,
                               LinkPolicy links = LinkPolicy::Follow);
// One line for the user, e.g. "not a regular file"; for Failed, the system's reason when
// errno still holds it.
std::string DescribeReadFileResult(ReadFileResult result, std::uint64_t maxSize);
