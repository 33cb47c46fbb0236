/*
 * Byte-wise helpers that bring text and numbers into the fixed-width form of table fields and
 * keys; each returns a new value and keeps no state.
 */
#include "tables/text.h"

#include <bit>
#include <cstring>

namespace tables::text {

std::string pad(std::string_view s, std::size_t width) {
  std::string r(s.substr(0, width));
  r.resize(width, ' ');
  return r;
}

std::string entry(std::string_view typed, std::size_t width) { return pad(trim(typed), width); }

char upper(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return char(u - 32);
  // Capitals sit 32 below their small letters here: 0xE9 (é) becomes 0xC9 (É). ß at 0xDF lies
  // outside the range and stays.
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

// An empty `given` matches every field.
bool prefixEquals(std::string_view field, std::string_view given) { return field.substr(0, given.size()) == given; }

// In width 4, 42 gives two blanks and "42", while 12345 gives "****". A minus sign takes one
// place.
std::string rightAligned(std::int64_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() > width) return std::string(width, '*');
  return std::string(width - digits.size(), ' ') + digits;
}

std::string crlfLines(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
    out += s[i];
  }
  return out;
}

} // namespace tables::text
