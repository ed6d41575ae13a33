// Packs the web client's static export into one blob for the desktop program.
//
//   quorvel-pack-assets <export-dir> <output-blob> <depfile>
//
// Every file under <export-dir> is compressed with zstd, except "404.html" (web deployments
// only; the program never serves it). The depfile lists every packed file and folder so the
// build re-packs when the export changes. Fails when <export-dir>/index.html is missing.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/asset_pack.h"

namespace fs = std::filesystem;
using quorvel::host::PackAssets;
using quorvel::host::SourceFile;

namespace {

// A high zstd level: packing is slower, but that cost is paid at build time and not when the
// program runs.
constexpr int kCompressionLevel = 19;

std::string EscapeForDepfile(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

// Reads the file in binary mode so that its bytes are kept as they are. For an empty file the
// insertion sets the fail bit on buffer, not on in, so the result is empty content and not an
// error.
bool ReadFile(const fs::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  content = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

// Writes to a ".tmp" file beside the target and then renames it, so a failed write leaves the
// previous output in place.
bool WriteFile(const fs::path& path, const std::string& content) {
  fs::path temp = path;
  temp += ".tmp";
  {
    // The enclosing block closes the stream, which flushes its data, before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(content.data(), static_cast<std::streamsize>(content.size()))) return false;
  }
  std::error_code error;
  fs::rename(temp, path, error);
  return !error;
}

}  // namespace

// Returns 2 for wrong usage, 1 when reading or writing fails, and 0 on success.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: quorvel-pack-assets <export-dir> <output-blob> <depfile>\n";
    return 2;
  }
  // Made absolute so that the inputs in the depfile do not depend on the folder the tool was
  // started from.
  const fs::path root = fs::absolute(argv[1]);
  const fs::path output = argv[2];
  const fs::path depfile = argv[3];
  if (!fs::is_regular_file(root / "index.html")) {
    std::cerr << "error: " << (root / "index.html").string()
              << " is missing. Build the web client export first: npm run build -w apps/desktop\n";
    return 1;
  }

  std::vector<SourceFile> files;
  std::vector<std::string> inputs{root.string()};
  std::error_code error;
  // With the error_code overloads a listing failure ends the loop instead of throwing, so error
  // must be checked after it; otherwise a partial export would be packed.
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
       it.increment(error)) {
    const fs::path& path = it->path();
    // Folders are inputs too, because adding or removing a file changes the folder's timestamp and
    // no listed file's.
    if (it->is_directory()) {
      inputs.push_back(path.string());
      continue;
    }
    if (!it->is_regular_file()) continue;
    // Forward slashes on every platform, so pack paths are the same wherever the blob is built.
    std::string relative = fs::relative(path, root).generic_string();
    // Matches only at the top of the export; a 404.html in a subfolder is packed.
    if (relative == "404.html") continue;
    SourceFile file{relative, {}};
    if (!ReadFile(path, file.content)) {
      std::cerr << "error: cannot read " << path.string() << "\n";
      return 1;
    }
    files.push_back(std::move(file));
    inputs.push_back(path.string());
  }
  if (error) {
    std::cerr << "error: cannot list " << root.string() << ": " << error.message() << "\n";
    return 1;
  }

  // Summed now because the files are moved into PackAssets on the next step.
  size_t original = 0;
  for (const auto& f : files) original += f.content.size();
  std::string blob = PackAssets(std::move(files), kCompressionLevel);
  if (!WriteFile(output, blob)) {
    std::cerr << "error: cannot write " << output.string() << "\n";
    return 1;
  }
  // Directory order is unspecified; sorting gives the same depfile for the same set of files.
  std::sort(inputs.begin(), inputs.end());
  std::string deps = EscapeForDepfile(output.string()) + ":";
  // Each input goes on its own line after a backslash, which continues the single rule that starts
  // with the output path.
  for (const auto& input : inputs) deps += " \\\n  " + EscapeForDepfile(input);
  deps += "\n";
  if (!WriteFile(depfile, deps)) {
    std::cerr << "error: cannot write " << depfile.string() << "\n";
    return 1;
  }
  std::printf("packed %zu bytes of web client into %zu bytes\n", original, blob.size());
  return 0;
}
