/*
 * These tests check that a WindowState survives formatting and parsing with its fields intact.
 * They also check that damaged text is rejected or falls back field by field, and that
 * clamp_to_minimum raises only a dimension below its minimum.
 */
#include "window_state.h"

#include <gtest/gtest.h>

namespace ozm {
namespace {

TEST(WindowState, RoundTripsEverySavedField) {
  WindowState s;
  s.width = 1000;
  s.height = 700;
  s.x = -20;
  s.y = 40;
  s.maximized = true;
  s.visible = true;
  s.decorated = false;
  s.fullscreen = true;
  auto back = parse_window_state(format_window_state(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 1000);
  EXPECT_EQ(back->height, 700);
  EXPECT_EQ(back->x, -20);
  EXPECT_EQ(back->y, 40);
  EXPECT_TRUE(back->maximized);
  EXPECT_FALSE(back->decorated);
  EXPECT_TRUE(back->fullscreen);
}

TEST(WindowState, IgnoresDamagedFiles) {
  // Empty text, an unclosed brace, an array, a missing "main" and a non-object "main" all give no
  // result.
  for (const char* text : {"", "{", "[]", "{\"other\":{}}", "{\"main\":3}"}) {
    EXPECT_FALSE(parse_window_state(text)) << text;
  }
  auto partial = parse_window_state(R"({"main":{"width":"wide","height":500,"x":3}})");
  ASSERT_TRUE(partial);
  // "wide" is not a number, so width falls back to 1280 while height 500 is kept.
  EXPECT_EQ(partial->width, 1280);
  EXPECT_EQ(partial->height, 500);
  EXPECT_FALSE(partial->x);  // a position needs both coordinates
  WindowState tiny;
  tiny.width = 10;
  tiny.height = 5000;
  // Width 10 is below 640 and becomes 640. Height 5000 is already above 420 and stays.
  auto clamped = clamp_to_minimum(tiny, 640, 420);
  EXPECT_EQ(clamped.width, 640);
  EXPECT_EQ(clamped.height, 5000);
}

}  // namespace
}  // namespace ozm
