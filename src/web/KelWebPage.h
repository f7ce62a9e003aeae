#pragma once
// The control page's files, built into the program (resources/web).
#include <cstddef>

extern const char kWebIndexHtml[];
extern const std::size_t kWebIndexHtmlSize;
extern const char kWebAppJs[];
extern const std::size_t kWebAppJsSize;
extern const char kWebAppCss[];
extern const std::size_t kWebAppCssSize;
