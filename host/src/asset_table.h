// The UI document's files compiled into the executable, brotli-compressed; each is
// decompressed only when the web view asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ozm {

struct AssetEntry {
  const char* path;         // request path, starting with "/"
  size_t offset;            // into the compressed blob
  size_t compressed_size;
  size_t size;              // decompressed
};

struct AssetTable {
  std::span<const AssetEntry> entries;  // sorted by path
  const uint8_t* blob = nullptr;
};

// The table linked into this executable (generated at build time).
AssetTable embedded_assets();

const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// "/" serves "/index.html"; the query and fragment are not part of the path.
std::string asset_path_for_request(std::string_view uri_path);

std::optional<std::vector<uint8_t>> decompress_asset(const AssetTable& table, const AssetEntry& entry);

std::string content_type_for(std::string_view path);

}  // namespace ozm
