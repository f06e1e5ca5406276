/*
 * Tests how request paths map to embedded asset paths and content types, and how entries of an
 * AssetTable are found and Brotli-decompressed. The second test compresses known text with the
 * Brotli encoder, so the decompressed bytes can be compared against it.
 */
#include "asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace ozm {
namespace {

TEST(AssetTable, MapsRequestPathsAndContentTypes) {
  // Both the root and an empty path serve index.html, and a query string is dropped before lookup.
  EXPECT_EQ(asset_path_for_request("/"), "/index.html");
  EXPECT_EQ(asset_path_for_request(""), "/index.html");
  EXPECT_EQ(asset_path_for_request("/assets/main.js?v=2"), "/assets/main.js");
  struct Case { const char* path; const char* type; };
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"}, {"/assets/main.js", "text/javascript; charset=utf-8"},
      {"/assets/pdf.worker.min.mjs", "text/javascript; charset=utf-8"}, {"/pdfjs/wasm/openjpeg.wasm", "application/wasm"},
      {"/tesseract/ara.traineddata.gz", "application/gzip"}, {"/fonts/NotoNaskhArabic-Regular.ttf", "font/ttf"},
      {"/pdfjs/cmaps/Adobe-Arabic1-UCS2.bcmap", "application/octet-stream"}, {"/fonts/OFL.txt", "text/plain; charset=utf-8"},
      {"/assets/style.CSS", "text/css; charset=utf-8"},
  };
  // Extension matching ignores case, as "style.CSS" shows, and .bcmap falls back to
  // application/octet-stream.
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

TEST(AssetTable, FindsByExactPathAndDecompresses) {
  const std::string text = "<!doctype html><title>OZM</title>";
  // The buffer is sized for the encoder's worst case and then shrunk to the length it reports
  // through size.
  std::vector<uint8_t> compressed(BrotliEncoderMaxCompressedSize(text.size()));
  size_t size = compressed.size();
  ASSERT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size, compressed.data()));
  compressed.resize(size);
  // The index entry carries the compressed size and the text's length, so its data covers the
  // whole buffer.
  const AssetEntry entries[] = {{"/a.js", 0, 0, 0}, {"/index.html", 0, size, text.size()}};
  AssetTable table{entries, compressed.data()};
  // Lookup is exact, so a shorter path or a different case misses.
  EXPECT_EQ(find_asset(table, "/index.htm"), nullptr);
  EXPECT_EQ(find_asset(table, "/INDEX.html"), nullptr);
  const AssetEntry* e = find_asset(table, "/index.html");
  ASSERT_NE(e, nullptr);
  auto bytes = decompress_asset(table, *e);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), text);
  AssetEntry damaged = *e;
  damaged.size += 1;  // a table that disagrees with its data is refused
  // A size one byte larger than the compressed data makes decompression report failure.
  EXPECT_FALSE(decompress_asset(table, damaged));
}

}  // namespace
}  // namespace ozm
