#pragma once
// The control page's files, built into the program (resources/web; the icons drawn at
// build time by resources/make-app-icon.py).
#include <cstddef>
#include <string_view>

extern const char kWebIndexHtml[];
extern const std::size_t kWebIndexHtmlSize;
extern const char kWebAppJs[];
extern const std::size_t kWebAppJsSize;
extern const char kWebAppCss[];
extern const std::size_t kWebAppCssSize;
extern const char kWebManifest[];
extern const std::size_t kWebManifestSize;
extern const char kWebServiceWorker[];
extern const std::size_t kWebServiceWorkerSize;
extern const char kWebIcon192[];
extern const std::size_t kWebIcon192Size;
extern const char kWebIcon512[];
extern const std::size_t kWebIcon512Size;

struct CKelWebFile {
  std::string_view path;  // as requested, e.g. "/app.js"
  const char* contentType;
  const char* data;
  std::size_t size;
};

// The file served at `path` ("/" is the page itself); null for any other path.
const CKelWebFile* KelWebFile(std::string_view path);
