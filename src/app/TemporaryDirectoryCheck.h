#pragma once
// The start-up check of the temporary directory: it must exist, be a writable directory,
// and a file must be creatable and deletable in it.
#include <optional>
#include <string>

// Nothing when the directory is usable; otherwise the error text for the System list.
std::optional<std::string> CheckTemporaryDirectory(const std::string& directory);
