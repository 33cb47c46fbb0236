/*
 * Pins down the text helpers: padding and cutting to a width, prefix comparison, fixed-width
 * number keys and upper case.
 */
#include "tables/text.h"

#include <gtest/gtest.h>

namespace text = tables::text;

TEST(Text, PadCutTrimAndEntry) {
  EXPECT_EQ(text::pad("abc", 5), "abc  ");
  EXPECT_EQ(text::pad("abcdef", 3), "abc");
  EXPECT_EQ(text::trim("  a b  "), "a b");
  EXPECT_EQ(text::entry("  Smith ", 8), "Smith   ");
}

TEST(Text, PrefixEqualityComparesAsFarAsTheGivenText) {
  EXPECT_TRUE(text::prefixEquals("ACER RUBRUM", "ACER"));
  EXPECT_TRUE(text::prefixEquals("ACER", ""));
  EXPECT_FALSE(text::prefixEquals("AC", "ACER"));
  // Trailing blanks count: the fifth characters, a blank and an X, differ.
  EXPECT_FALSE(text::prefixEquals("ACER  ", "ACERX "));
}

TEST(Text, KeysAndUpperCase) {
  EXPECT_EQ(text::key8(42), "      42");
  // Five digits do not fit four columns, so the key is filled with stars.
  EXPECT_EQ(text::key4(12345), "****");
  // The bytes are Windows-1252, where the capital of 0xff is 0x9f and not 0x20 below it, as it is
  // for 0xe9.
  EXPECT_EQ(text::upper("Acer \xe9t\xe9 \xff"), "ACER \xc9T\xc9 \x9f");
}
