#include "tables/text.h"

#include <bit>
#include <cstring>

namespace tables::text {

std::string_view trimRight(std::string_view s) {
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

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

std::string_view trim(std::string_view s) { return trimLeft(trimRight(s)); }

std::string pad(std::string_view s, std::size_t width) {
  std::string r(s.substr(0, width));
  r.resize(width, ' ');
  return r;
}

std::string entry(std::string_view typed, std::size_t width) { return pad(trim(typed), width); }

char upper(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return char(u - 32);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return char(u - 32); // à..þ, not ÷
  switch (u) {
  case 0x9A: return char(0x8A); // š
  case 0x9C: return char(0x8C); // œ
  case 0x9E: return char(0x8E); // ž
  case 0xFF: return char(0x9F); // ÿ
  default: return c;
  }
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = upper(c);
  return r;
}

bool prefixEquals(std::string_view field, std::string_view given) { return field.substr(0, given.size()) == given; }

std::string rightAligned(std::int64_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() > width) return std::string(width, '*');
  return std::string(width - digits.size(), ' ') + digits;
}

} // namespace tables::text
