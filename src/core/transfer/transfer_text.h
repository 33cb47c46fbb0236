#pragma once

#include "core/transfer/transfer_layout.h"
#include "tables/decimal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The text form of transfer files: one record a line ending in CR LF, fields in layout order
// separated by commas, texts in double quotes without their trailing blanks, numbers with their
// column's decimals, dates as YYYYMMDD, logicals T or F, all in Windows-1252 bytes. A double quote
// cannot travel inside a text, so the layout's substituted columns carry the pound sign instead.
namespace core::transfer {

using tables::Decimal;

// One value per column of its layout. Texts are held as a table record holds them: cut and
// blank-filled to the column's width, side by side; dates as "YYYYMMDD" or blank. The texts of the
// client and the claim (the layout's head) sit in a buffer that records holding the same share: a
// claim of many lines keeps them once.
class Record {
public:
  explicit Record(const Layout &layout);
  const Layout &layout() const { return *layout_; }

  std::string_view text(std::string_view column) const { return textAt(layout_->indexOf(column)); }
  Decimal number(std::string_view column) const { return numberAt(layout_->indexOf(column)); }
  bool logical(std::string_view column) const { return logicalAt(layout_->indexOf(column)); }
  void setText(std::string_view column, std::string_view value) { setTextAt(layout_->indexOf(column), value); }
  void setNumber(std::string_view column, const Decimal &value) { setNumberAt(layout_->indexOf(column), value); }
  void setLogical(std::string_view column, bool value) { setLogicalAt(layout_->indexOf(column), value); }

  // The same by column position.
  std::string_view textAt(std::size_t i) const;
  Decimal numberAt(std::size_t i) const;
  bool logicalAt(std::size_t i) const { return (logicals_ >> (*layout_)[i].slot) & 1u; }
  void setTextAt(std::size_t i, std::string_view value); // cut and blank-filled to the width written
  void setNumberAt(std::size_t i, const Decimal &value); // written with the column's decimals
  void setLogicalAt(std::size_t i, bool value);

  // Shares the head's texts and numbers of `other` when they are the same as this record's.
  void shareHead(const Record &other);
  // Shares the plant's texts of `other` when they are the same as this record's.
  void sharePlant(const Record &other);

  friend bool operator==(const Record &a, const Record &b) {
    return a.layout_ == b.layout_ && (a.head_ == b.head_ || *a.head_ == *b.head_) &&
           (a.plant_ == b.plant_ || *a.plant_ == *b.plant_) && a.own_ == b.own_ && a.logicals_ == b.logicals_;
  }

private:
  const Layout *layout_;
  const char *numberPlace(const Column &c) const;

  // A claim of a million lines holds a few clients' and plants' texts: each once. Both are
  // written only while no other record shares them.
  std::shared_ptr<std::string> head_;  // the head's texts, then its numbers' mantissas (8 bytes)
  std::shared_ptr<std::string> plant_; // the plant's texts
  std::string own_;                    // the other texts, then each number's mantissa (8 bytes)
  std::uint64_t logicals_ = 0;
};

// What is wrong with a file, and where: line and column count from 1; column 0 is the whole line.
class FormatError : public std::runtime_error {
public:
  FormatError(std::size_t line, std::size_t column, const std::string &what)
      : std::runtime_error(what), line_(line), column_(column) {}
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

private:
  std::size_t line_;
  std::size_t column_;
};

// The longest line a reader takes; real records are well under a kilobyte.
constexpr std::size_t kMaxLineBytes = 64 * 1024;
// The largest transfer file the reader takes. Whatever such a file holds is stored as one unit, so
// the engine's journal limit is held above what it can make (a test checks that they agree).
constexpr std::uintmax_t kMaxFileBytes = 1024ull * 1024 * 1024;

// A record as one line of the file, CR LF included.
std::string writeLine(const Record &record);
// The description travels on one line: each CR and each LF becomes two blanks, and the result is
// cut back to the length the text had.
std::string flattenDescription(std::string_view description);

struct Line {
  std::size_t number; // in the file, counting from 1
  std::vector<std::string_view> fields; // into the bytes that were split
};
// The raw fields of each line of a file, quotes removed; empty lines are skipped. Throws
// FormatError for a quote left open, text after a closing quote, a zero byte or an over-long line.
std::vector<Line> splitLines(std::string_view bytes);
// The same for one line (its line end removed): false for an empty line, else its fields into
// `fields`, which is cleared first and keeps its room for the next line.
bool splitLine(std::string_view line, std::size_t lineNo, std::vector<std::string_view> &fields);
class Staging;

// One record of a staging table, as the table keeps it: a view, valid while the table is.
// Texts come without the blanks a Record fills them with (`padded` gives them as a Record holds
// them); numbers with their column's decimals.
class StagingRow {
public:
  const Layout &layout() const { return *layout_; }
  std::string_view text(std::string_view column) const { return textAt(layout_->indexOf(column)); }
  std::string padded(std::string_view column) const;
  Decimal number(std::string_view column) const { return numberAt(layout_->indexOf(column)); }
  bool logical(std::string_view column) const { return logicalAt(layout_->indexOf(column)); }
  std::string_view textAt(std::size_t i) const;
  Decimal numberAt(std::size_t i) const;
  bool logicalAt(std::size_t i) const;
  // The row as a whole record of its layout.
  Record record() const;

private:
  friend class Staging;
  StagingRow(const Layout &layout, const char *at) : layout_(&layout), at_(at) {}
  const Layout *layout_;
  const char *at_;
};

// The staging table: every record read from a file, kept compact in blocks the table owns. A row
// is its numbers (as whole numbers of their column's decimals), its logicals, where each text ends,
// then the texts without their trailing blanks: about the size of the line it came from.
class Staging {
public:
  explicit Staging(const Layout &layout = claimLayout()) : layout_(&layout) {}
  Staging(Staging &&) noexcept = default;
  Staging &operator=(Staging &&) noexcept = default;
  Staging(const Staging &) = delete;
  Staging &operator=(const Staging &) = delete;

  const Layout &layout() const { return *layout_; }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  StagingRow row(std::size_t i) const { return StagingRow(*layout_, rows_[i]); }
  // A row as a whole record (a copy).
  Record operator[](std::size_t i) const { return row(i).record(); }
  Record front() const { return row(0).record(); }
  void clear();
  void reserve(std::size_t rows) { rows_.reserve(rows); }
  // Lets go of the blocks that hold only rows before `row`: for a reader that has read them for the
  // last time. Those rows are not to be looked at again.
  void release(std::size_t row);

  // The fields of one line read into a new row, by position: texts cut to their width, missing
  // fields blank, zero, empty or false, fields beyond the layout ignored. Throws FormatError for a
  // value its column cannot take (letters in a number, an impossible date, a control byte) or a
  // line item no screen would allow; nothing is added then. `line`, when given, is the line the
  // fields were split from: its bytes are looked at once for those a text must be looked at for (above
  // 0x7F, a zero byte, a carriage return) rather than field by field.
  void readLine(const std::vector<std::string_view> &fields, std::size_t lineNo, std::string_view line = {});
  // A record made elsewhere (of this table's layout), added as it stands.
  void add(const Record &record);
  // Whether the texts read so far look like a Windows-1252 file that an editor saved as UTF-8:
  // every byte above 0x7F in well-formed UTF-8, and at least one of them a character Windows-1252
  // holds (the pound sign every file carries for its double quotes, or an accented letter).
  bool readsAsUtf8() const { return utf8Ok_ && utf8Hint_; }

  class iterator {
  public:
    using value_type = Record;
    using difference_type = std::ptrdiff_t;
    iterator(const Staging &s, std::size_t i) : s_(&s), i_(i) {}
    Record operator*() const { return (*s_)[i_]; }
    iterator &operator++() { return ++i_, *this; }
    bool operator==(const iterator &o) const { return i_ == o.i_; }

  private:
    const Staging *s_;
    std::size_t i_;
  };
  iterator begin() const { return {*this, 0}; }
  iterator end() const { return {*this, rows_.size()}; }

private:
  char *room(std::size_t bytes);
  void look(std::string_view text, const Column &c);

  const Layout *layout_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> blockFirst_; // the first row of each block
  std::size_t released_ = 0;            // blocks let go, from the first
  std::size_t used_ = 0;                // of the last block
  std::vector<const char *> rows_;
  std::vector<std::uintptr_t> marks_; // readLine's: where the line's bytes to look at are
  bool utf8Ok_ = true, utf8Hint_ = false;
};

} // namespace core::transfer
