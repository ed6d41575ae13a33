/*
 * Checks the MIME type that ContentTypeForPath gives for a path, from a table of paths and
 * expected types.
 */
#include "core/content_type.h"

#include <gtest/gtest.h>

namespace quorvel::host {
namespace {

// The extension is matched without regard to case, as photo.JPG shows, and only its last part
// counts. A missing or unknown extension gives application/octet-stream; in folder.d/file the dot
// belongs to the folder, so that path falls back too.
TEST(ContentTypeTest, FollowsTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"index.html", "text/html"},
      {"manager/live.html", "text/html"},
      {"assets/index-DNnWPw4B.js", "text/javascript"},
      {"assets/worker.mjs", "text/javascript"},
      {"assets/index.css", "text/css"},
      {"manifest.json", "application/json"},
      {"dashboard.txt", "text/plain"},
      {"favicon.png", "image/png"},
      {"photo.JPG", "image/jpeg"},
      {"logo.svg", "image/svg+xml"},
      {"favicon.ico", "image/x-icon"},
      {"fonts/jakarta.woff2", "font/woff2"},
      {"sounds/celebration.mp3", "audio/mpeg"},
      {"module.wasm", "application/wasm"},
      {"site.webmanifest", "application/manifest+json"},
      {"README", "application/octet-stream"},
      {"archive.tar.unknown", "application/octet-stream"},
      {"folder.d/file", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentTypeForPath(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace quorvel::host
