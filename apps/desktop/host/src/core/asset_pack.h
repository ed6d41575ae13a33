#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The web client's export, packed into one blob: every file compressed on its own with zstd,
// indexed by its path relative to the export root ("index.html", "manager/live.html").
//
// Layout (little-endian): "QVPK", u32 format version, u32 file count, then per file
// u32 path length, path bytes, u64 data offset, u64 compressed size, u64 original size;
// then the compressed data. Files are sorted by path.

namespace quorvel::host {

struct SourceFile {
  std::string path;  // relative, "/"-separated
  std::string content;
};

// Compresses and packs `files` (any order; paths must be unique).
std::string PackAssets(std::vector<SourceFile> files, int compression_level);

// A read-only view over a packed blob. The blob must outlive the pack.
class AssetPack {
 public:
  // Returns nothing when the blob is truncated or not a pack.
  static std::optional<AssetPack> Open(std::string_view blob);

  bool Contains(std::string_view path) const;
  // The original bytes of `path`, or nothing when absent or corrupt.
  std::optional<std::string> Read(std::string_view path) const;
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string_view path;
    std::string_view compressed;
    uint64_t original_size;
  };
  const Entry* Find(std::string_view path) const;

  std::vector<Entry> entries_;
};

}  // namespace quorvel::host
