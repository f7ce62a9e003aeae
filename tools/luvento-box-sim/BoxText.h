#pragma once
// Request text as the simulator keeps and shows it. A request may carry any bytes; what
// goes into the state, the JSON and the log is always valid UTF-8 without control
// characters, so that showing a request can never fail.
#include <cstddef>
#include <string>
#include <string_view>

// Valid UTF-8 characters stay as they are; every byte that is not part of one, and every
// control character, becomes "%XX", the form a client should have sent it in. At most
// `limit` bytes of the result are kept, cut at a character boundary, followed by "...".
std::string ShowableRequestText(std::string_view bytes, std::size_t limit = std::string::npos);
