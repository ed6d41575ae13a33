/*
 * Writes the asset blob and reads it back. Packing sorts the files, compresses each one, then
 * writes the whole index ahead of the data. Opening checks the header, the bounds and the order of
 * the index, and keeps only views into the blob, so nothing is decompressed until a file is read.
 * Lookups are binary searches that rely on the order checked at opening.
 */
#include "core/asset_pack.h"

#include <algorithm>
#include <cstring>

#include <zstd.h>

namespace quorvel::host {
namespace {

constexpr std::string_view kMagic = "QVPK";
constexpr uint32_t kFormatVersion = 1;

// Shifting fixes the byte order whatever the machine: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Reads fixed-size little-endian integers from a blob, failing softly at its end.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool U32(uint32_t& v) { return Uint(v, 4); }
  bool U64(uint64_t& v) { return Uint(v, 8); }
  bool Bytes(size_t n, std::string_view& out) {
    // `pos_` never passes the end, so the subtraction cannot wrap, as `pos_ + n` could for a huge
    // `n`. A failed read leaves the position unchanged.
    if (data_.size() - pos_ < n) return false;
    out = data_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  size_t position() const { return pos_; }

 private:
  template <typename T>
  bool Uint(T& v, size_t n) {
    if (data_.size() - pos_ < n) return false;
    v = 0;
    for (size_t i = 0; i < n; ++i) {
      v |= static_cast<T>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    }
    pos_ += n;
    return true;
  }
  std::string_view data_;
  size_t pos_ = 0;
};

}  // namespace

std::string PackAssets(std::vector<SourceFile> files, int compression_level) {
  // Open refuses an index that is not in this order, and Find depends on it.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  std::vector<std::string> compressed;
  compressed.reserve(files.size());
  for (const auto& file : files) {
    // The buffer starts at zstd's worst-case size and is then cut to the bytes used. One entry is
    // pushed per file, so `compressed[i]` belongs to `files[i]`.
    std::string out(ZSTD_compressBound(file.content.size()), '\0');
    size_t n = ZSTD_compress(out.data(), out.size(), file.content.data(), file.content.size(),
                             compression_level);
    out.resize(ZSTD_isError(n) ? 0 : n);
    compressed.push_back(std::move(out));
  }
  std::string blob(kMagic);
  PutU32(blob, kFormatVersion);
  PutU32(blob, static_cast<uint32_t>(files.size()));
  // Offsets count from the start of the data section, not of the blob: compressed sizes 10, 25 and
  // 7 give offsets 0, 10 and 35.
  uint64_t offset = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    PutU32(blob, static_cast<uint32_t>(files[i].path.size()));
    blob += files[i].path;
    PutU64(blob, offset);
    PutU64(blob, compressed[i].size());
    PutU64(blob, files[i].content.size());
    offset += compressed[i].size();
  }
  for (const auto& data : compressed) blob += data;
  return blob;
}

std::optional<AssetPack> AssetPack::Open(std::string_view blob) {
  Reader reader(blob);
  std::string_view magic;
  uint32_t version = 0;
  uint32_t count = 0;
  if (!reader.Bytes(kMagic.size(), magic) || magic != kMagic || !reader.U32(version) ||
      version != kFormatVersion || !reader.U32(count)) {
    return std::nullopt;
  }
  struct Raw {
    std::string_view path;
    uint64_t offset, compressed_size, original_size;
  };
  std::vector<Raw> raw;
  // The count is read from the blob, so it reserves at most 65536 entries up front; a larger pack
  // still loads by growing the vector.
  raw.reserve(std::min<uint32_t>(count, 1 << 16));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t path_size = 0;
    Raw r{};
    if (!reader.U32(path_size) || !reader.Bytes(path_size, r.path) || !reader.U64(r.offset) ||
        !reader.U64(r.compressed_size) || !reader.U64(r.original_size)) {
      return std::nullopt;
    }
    raw.push_back(r);
  }
  // The reader now stands just past the index, where offset 0 lies.
  std::string_view data = blob.substr(reader.position());
  AssetPack pack;
  pack.entries_.reserve(raw.size());
  for (const auto& r : raw) {
    // Comparing with the space left avoids adding two 64-bit numbers that could wrap; the first
    // test keeps the subtraction from going below zero.
    if (r.offset > data.size() || r.compressed_size > data.size() - r.offset) return std::nullopt;
    pack.entries_.push_back({r.path, data.substr(r.offset, r.compressed_size), r.original_size});
  }
  if (!std::is_sorted(pack.entries_.begin(), pack.entries_.end(),
                      [](const Entry& a, const Entry& b) { return a.path < b.path; })) {
    return std::nullopt;
  }
  return pack;
}

const AssetPack::Entry* AssetPack::Find(std::string_view path) const {
  // Gives the first entry not less than `path`, which may be a different file or the end, hence
  // the check before returning it.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const Entry& e, std::string_view p) { return e.path < p; });
  return it != entries_.end() && it->path == path ? &*it : nullptr;
}

bool AssetPack::Contains(std::string_view path) const { return Find(path) != nullptr; }

std::optional<std::string> AssetPack::Read(std::string_view path) const {
  const Entry* entry = Find(path);
  if (entry == nullptr) return std::nullopt;
  std::string out(entry->original_size, '\0');
  size_t n =
      ZSTD_decompress(out.data(), out.size(), entry->compressed.data(), entry->compressed.size());
  // A result shorter than the size recorded in the index also counts as corrupt.
  if (ZSTD_isError(n) || n != out.size()) return std::nullopt;
  return out;
}

}  // namespace quorvel::host
