#pragma once
// Reading a whole input file safely: only a regular file, and only up to a size limit,
// so that a FIFO, a device such as /dev/zero or a huge file is refused at once instead
// of blocking or filling the memory.
#include <cstdint>
#include <filesystem>
#include <string>

enum class ReadFileResult { Ok, NotFound, NotRegular, TooLarge, Failed };

ReadFileResult ReadRegularFile(const std::filesystem::path& file, std::uint64_t maxSize, std::string& content);
// One line for the user, e.g. "not a regular file".
std::string DescribeReadFileResult(ReadFileResult result, std::uint64_t maxSize);
