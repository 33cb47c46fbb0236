#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace detail {

#if defined(__SSE2__)
// Bit i set where byte i of the n bytes at p (16 <= n <= 64) is a blank or a NUL, sixteen bytes a
// compare, the last sixteen ending at the text's end (bytes read twice give the same bits): no
// branch on the text and no byte read past it, so that trimming a field costs the same whatever
// its text's length.
inline std::uint64_t endBits(const char *p, std::size_t n) {
  const __m128i blank = _mm_set1_epi8(' ');
  // A byte ORed with 0x20 is 0x20 only when it is a blank or a NUL.
  const auto bits = [&](std::size_t at) {
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at)), blank);
    return std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)))) << at;
  };
  std::uint64_t ends = 0;
  std::size_t at = 0;
  for (; at + 16 < n; at += 16) ends |= bits(at);
  return ends | bits(n - 16);
}

inline std::uint64_t lowBits(std::size_t n) { return n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1; }
#endif

inline std::string_view trimRightWords(std::string_view s) {
  // Eight bytes at a time from the end. A byte ORed with 0x20 is 0x20 only when it is a blank or a
  // NUL, so the word below is zero in exactly those bytes, and the blanks that end the text are its
  // zero bytes at the end.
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

} // namespace detail

inline std::string_view trimRight(std::string_view s) {
#if defined(__SSE2__)
  std::size_t n = s.size();
  while (n > 64) { // whole blank stretches of 64 stepped over
    const std::uint64_t ends = detail::endBits(s.data() + n - 64, 64);
    if (~ends) return s.substr(0, n - std::size_t(std::countl_zero(~ends)));
    n -= 64;
  }
  if (n >= 16) {
    const std::uint64_t text = ~detail::endBits(s.data(), n) & detail::lowBits(n);
    return s.substr(0, text ? 64 - std::size_t(std::countl_zero(text)) : 0);
  }
  return detail::trimRightWords(s.substr(0, n));
#else
  return detail::trimRightWords(s);
#endif
}

inline std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

inline std::string_view trim(std::string_view s) { return trimLeft(trimRight(s)); }

} // namespace tables::text
