#pragma once
// Writing a whole buffer to a descriptor, going on after short writes and interruptions.
#include <cstddef>
#include <string_view>

// The bytes written: data.size(), or fewer with errno set (EIO when the descriptor took
// nothing without saying why).
std::size_t WriteAll(int fd, std::string_view data);
