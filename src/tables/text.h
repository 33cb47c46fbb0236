#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The text conventions of the tables: fixed widths counted in bytes of the table's single-byte code
// page, left-aligned and blank-filled; numbers in keys right-aligned in a fixed width.
namespace tables::text {

// Inline: every scan of a table trims every text field it reads.
inline std::string_view trimRight(std::string_view s);
inline std::string_view trimLeft(std::string_view s);
inline std::string_view trim(std::string_view s);

// Left-aligned in `width` bytes: blank-filled on the right, or cut.
std::string pad(std::string_view s, std::size_t width);
// Trims what was typed and pads it to the field's width.
std::string entry(std::string_view typed, std::size_t width);

// Upper case in Windows-1252 (accented letters included).
std::string upper(std::string_view s);
char upper(char c);

// The look-up equality: `field` matches when it begins with `given`; a blank-padded field of the same
// width matches only exactly.
bool prefixEquals(std::string_view field, std::string_view given);

// A whole number right-aligned in `width` characters; a number too wide for it becomes asterisks,
// as the tables' own number fields do.
std::string rightAligned(std::int64_t n, std::size_t width);
// Every line feed not already after a carriage return gets one: the line ends of xBase memos.
std::string crlfLines(std::string_view s);
inline std::string key8(std::int64_t n) { return rightAligned(n, 8); }
inline std::string key4(std::int64_t n) { return rightAligned(n, 4); }

inline std::string_view trimRight(std::string_view s) {
  // Fields are mostly blank-filled: look at the last eight bytes at a time. A byte ORed with 0x20
  // is 0x20 only when it is a blank or a NUL, so the word below is zero in exactly those bytes, and
  // the blanks that end the text are its zero bytes at the end.
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  while (s.size() >= 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + s.size() - 8, 8);
    std::uint64_t text = (w | kBlanks) ^ kBlanks;
    if (text == 0) {
      s.remove_suffix(8);
      continue;
    }
    int blanks = std::endian::native == std::endian::little ? std::countl_zero(text) : std::countr_zero(text);
    s.remove_suffix(std::size_t(blanks / 8));
    return s;
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

inline std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

inline std::string_view trim(std::string_view s) { return trimLeft(trimRight(s)); }

} // namespace tables::text
