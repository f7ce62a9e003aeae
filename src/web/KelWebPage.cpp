/*
 * Maps request paths to files compiled into the program, each with its content type, by a linear
 * search of a fixed table.
 */
#include "web/KelWebPage.h"

#include <array>

const CKelWebFile* KelWebFile(std::string_view path) {
  // "/" and "/index.html" point to the same data.
  static const std::array<CKelWebFile, 8> files = {{
      {"/", "text/html; charset=utf-8", kWebIndexHtml, kWebIndexHtmlSize},
      {"/index.html", "text/html; charset=utf-8", kWebIndexHtml, kWebIndexHtmlSize},
      {"/app.js", "text/javascript; charset=utf-8", kWebAppJs, kWebAppJsSize},
      {"/app.css", "text/css; charset=utf-8", kWebAppCss, kWebAppCssSize},
      {"/manifest.webmanifest", "application/manifest+json", kWebManifest, kWebManifestSize},
      // At the top, so that it may look after every file of the page.
      {"/sw.js", "text/javascript; charset=utf-8", kWebServiceWorker, kWebServiceWorkerSize},
      {"/icon-192.png", "image/png", kWebIcon192, kWebIcon192Size},
      {"/icon-512.png", "image/png", kWebIcon512, kWebIcon512Size},
  }};
  // The comparison is exact, so a path with a query string or a trailing slash finds nothing.
  for (const CKelWebFile& file : files)
    if (file.path == path) return &file;
  return nullptr;
}
