/*
 * Checks the conversion between single-byte code pages and UTF-8 in both directions, first over
 * whole pages and then on known characters. The refusal tests read the offset and character
 * carried by CodePageError, and the last test ties a table's header byte to the page used for it.
 */
#include "tables/code_page.h"

#include <gtest/gtest.h>

#include <set>

using namespace tables;

namespace {

const int kConverted[] = {1252, 1250, 1251, 437, 850, 852, 866};

TEST(CodePage, EveryByteSurvivesTheRoundTripAsItsOwnCharacter) {
  for (int number : kConverted) {
    SCOPED_TRACE(number);
    const CodePage *cp = CodePage::byNumber(number);
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->number(), number);
    std::string all;
    // Starts at 1, leaving NUL out, hence the 255 distinct characters expected below.
    for (int b = 1; b < 256; ++b) all += char(b);
    std::string utf8 = cp->toUtf8(all);
    EXPECT_EQ(cp->fromUtf8(utf8), all);
    std::set<char32_t> distinct;
    for (int b = 1; b < 256; ++b) distinct.insert(cp->decode(static_cast<unsigned char>(b)));
    EXPECT_EQ(distinct.size(), 255u);
  }
}

TEST(CodePage, KnownCharactersSitWhereTheCodePagePutsThem) {
  struct Case {
    int number;
    const char *utf8;
    unsigned byte;
  } cases[] = {{1252, "€", 0x80}, {1252, "é", 0xE9}, {1252, "Ÿ", 0x9F}, {1251, "Ж", 0xC6}, {1251, "ё", 0xB8},
               {437, "é", 0x82},  {437, "ñ", 0xA4},  {850, "à", 0x85},  {850, "Ø", 0x9D},  {852, "ł", 0x88},
               {866, "Я", 0x9F},  {1250, "ő", 0xF5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.utf8);
    const CodePage &cp = *CodePage::byNumber(c.number);
    EXPECT_EQ(cp.fromUtf8(c.utf8), std::string(1, char(c.byte)));
    EXPECT_EQ(cp.toUtf8(std::string(1, char(c.byte))), c.utf8);
  }
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, \xE9
  // and the next e would read as \xE9E.
  EXPECT_EQ(CodePage::windows1252().toUtf8("Cr\xE8" "me br\xFB" "l\xE9" "e \x96 5\x80"), "Crème brûlée – 5€");
}

TEST(CodePage, RefusesWhatItCannotHoldNamingTheCharacter) {
  struct Case {
    int number;
    const char *utf8;
    // Only ASCII stands before each refused character, so 3 is the same counted in bytes or
    // characters; of two refused characters, the first is reported.
    std::size_t offset;
    char32_t character;
  } cases[] = {{1252, "ab Ω", 3, 0x3A9},     {1252, "日本", 0, 0x65E5},  {1252, "ok \xF0\x9F\x8C\xB2", 3, 0x1F332},
               {1251, "caf\xC3\xA9", 3, 0xE9}, {437, "\xE2\x82\xAC", 0, 0x20AC}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.utf8);
    try {
      CodePage::byNumber(c.number)->fromUtf8(c.utf8);
      ADD_FAILURE() << "accepted";
    } catch (const CodePageError &e) {
      EXPECT_EQ(e.offset(), c.offset);
      EXPECT_EQ(e.character(), c.character);
      EXPECT_NE(std::string(e.what()).find(CodePage::byNumber(c.number)->name()), std::string::npos) << e.what();
    }
  }
  // encode answers -1 for a character outside the page, where fromUtf8 throws.
  EXPECT_EQ(CodePage::windows1252().encode(0x3A9), -1);
  EXPECT_THROW(CodePage::windows1252().fromUtf8("Ω"), TableError);
}

TEST(CodePage, RefusesMalformedUtf8) {
  // In order: a lead byte with nothing after it, an overlong slash, the surrogate U+D800, a byte
  // UTF-8 never uses, a lone continuation byte, and U+110000, one past the last code point.
  const char *bad[] = {"cut \xC3", "\xC0\xAF overlong", "\xED\xA0\x80 surrogate", "\xFF", "\x80 alone", "\xF4\x90\x80\x80"};
  for (const char *s : bad) {
    SCOPED_TRACE(s);
    try {
      CodePage::windows1252().fromUtf8(s);
      ADD_FAILURE() << "accepted";
    } catch (const CodePageError &e) {
      // No character could be decoded, so the error carries 0.
      EXPECT_EQ(e.character(), 0u);
      EXPECT_NE(std::string(e.what()).find("not valid UTF-8"), std::string::npos);
    }
  }
}

TEST(CodePage, HeaderBytesNameTheirCodePages) {
  struct Case {
    std::uint8_t byte;
    int number;   // what the byte names
    // False where forTable gives null: 0x13 still names 932, though no converter comes back, while
    // 0xEE names no page and yields 0.
    bool converted;
  } cases[] = {{0x00, 1252, true}, {0x03, 1252, true}, {0x57, 1252, true}, {0xC9, 1251, true}, {0xC8, 1250, true},
               {0x01, 437, true},  {0x02, 850, true},  {0x64, 852, true},  {0x65, 866, true},  {0x13, 932, false},
               {0xEE, 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(CodePage::numberOfHeaderByte(c.byte), c.number);
    const CodePage *cp = CodePage::forTable(c.byte);
    EXPECT_EQ(cp != nullptr, c.converted);
    if (cp) {
      EXPECT_EQ(cp->number(), c.number);
    }
  }
}

} // namespace
