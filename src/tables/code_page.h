#pragma once

#include "tables/table.h"

#include <cstdint>
#include <string>
#include <string_view>

// The single-byte code pages tables are written in, and the conversions to and from UTF-8 that
// happen where text leaves or enters the program (the Qt boundary, the command-line tool).
namespace tables {

// A character the code page cannot hold, or text that is not valid UTF-8.
class CodePageError : public TableError {
public:
  CodePageError(const std::string &what, std::size_t offset, char32_t character)
      : TableError(what), offset_(offset), character_(character) {}
  std::size_t offset() const { return offset_; }   // byte offset in the UTF-8 text
  char32_t character() const { return character_; } // 0 when the text is not valid UTF-8
private:
  std::size_t offset_;
  char32_t character_;
};

class CodePage {
public:
  // Windows-1252: the code page of this program's own tables.
  static const CodePage &windows1252();
  // By number (1252, 1250, 1251, 437, 850, 852, 866); nullptr for one this engine does not convert.
  static const CodePage *byNumber(int number);
  // The code page a table's header byte names; 0 (none named) is taken as Windows-1252.
  // nullptr when the byte names a code page this engine does not convert.
  static const CodePage *forTable(std::uint8_t headerByte);
  // The code page number a header byte names (0 when the byte is unknown), for messages.
  static int numberOfHeaderByte(std::uint8_t headerByte);

  int number() const { return number_; }
  const std::string &name() const { return name_; } // "Windows-1252", "DOS 850"

  std::string toUtf8(std::string_view bytes) const;
  // Throws CodePageError for a character the code page cannot hold and for invalid UTF-8.
  std::string fromUtf8(std::string_view utf8) const;
  // The byte for a character, or -1 when the code page cannot hold it.
  int encode(char32_t c) const;
  char32_t decode(unsigned char byte) const { return byte < 0x80 ? byte : high_[byte - 0x80]; }

private:
  CodePage(int number, std::string name, const char16_t *high) : number_(number), name_(std::move(name)), high_(high) {}
  int number_;
  std::string name_;
  const char16_t *high_; // the characters of bytes 0x80..0xFF
};

} // namespace tables
