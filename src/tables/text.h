#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text conventions of the tables: fixed widths counted in bytes of the table's single-byte code
// page, left-aligned and blank-filled; numbers in keys right-aligned in a fixed width.
namespace tables::text {

std::string_view trim(std::string_view s);
std::string_view trimRight(std::string_view s);
std::string_view trimLeft(std::string_view s);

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
inline std::string key8(std::int64_t n) { return rightAligned(n, 8); }
inline std::string key4(std::int64_t n) { return rightAligned(n, 4); }

} // namespace tables::text
