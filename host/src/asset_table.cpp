/*
 * Serves the UI files compiled into the executable. A request path is cut to its path part and
 * found by binary search. The entry's brotli bytes are decompressed on demand into a buffer of the
 * recorded size, and a MIME type is picked from the extension.
 */
#include "asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

#include "launch_paths.h"

namespace ozm {

const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  // lower_bound needs entries sorted by path in byte order; the check below turns a nearest
  // neighbour into a miss.
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return std::string_view(e.path) < p; });
  if (it == table.entries.end() || std::string_view(it->path) != path) return nullptr;
  return &*it;
}

std::string asset_path_for_request(std::string_view uri_path) {
  auto cut = uri_path.find_first_of("?#");
  if (cut != std::string_view::npos) uri_path = uri_path.substr(0, cut);
  // An empty path or a bare "/" serves the entry document; after the cut above, "/?q" counts as
  // "/".
  if (uri_path.empty() || uri_path == "/") return "/index.html";
  return std::string(uri_path);
}

std::optional<std::vector<uint8_t>> decompress_asset(const AssetTable& table, const AssetEntry& entry) {
  std::vector<uint8_t> out(entry.size);
  size_t decoded = out.size();
  // decoded goes in as the buffer's capacity and comes back as the count written. A short result
  // is refused too, so a caller never gets a partly filled buffer.
  if (BrotliDecoderDecompress(entry.compressed_size, table.blob + entry.offset, &decoded,
                              out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != entry.size) {
    return std::nullopt;
  }
  return out;
}

std::string content_type_for(std::string_view path) {
  struct Type { const char* ext; const char* mime; };
  static constexpr Type kTypes[] = {
      {"html", "text/html; charset=utf-8"}, {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"json", "application/json"}, {"wasm", "application/wasm"}, {"svg", "image/svg+xml"},
      {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"ico", "image/x-icon"}, {"cur", "image/x-icon"}, {"ttf", "font/ttf"}, {"otf", "font/otf"},
      {"woff", "font/woff"}, {"woff2", "font/woff2"}, {"txt", "text/plain; charset=utf-8"},
      {"pdf", "application/pdf"}, {"gz", "application/gzip"}, {"map", "application/json"},
  };
  // The first match wins. The match ignores ASCII case, so "LOGO.PNG" gets image/png. Only the
  // last extension counts, so "a.tar.gz" is application/gzip.
  for (const Type& t : kTypes) {
    if (has_extension(path, t.ext)) return t.mime;
  }
  return "application/octet-stream";
}

}  // namespace ozm
