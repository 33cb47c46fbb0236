#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The column layouts of claim transfer files and of growers' plant list files.
namespace core::transfer {

enum class ColumnType { character, numeric, date, logical };

struct Column {
  std::string name;
  ColumnType type;
  std::size_t width;   // as read: bytes of a character column, digits of a number
  int decimals = 0;    // of a number
  bool substituted = false; // a double quote travels as the pound sign
  std::size_t writeWidth = 0; // when wider than `width`: what a record holds and the writer writes
  std::size_t storeWidth = 0; // when narrower than `width`: the digits the client tables hold of it
  // Where a record keeps the value: the byte offset of a text or date (among the head's texts, the
  // plant's or the others'), the slot of a number (among the head's or the others') or logical.
  // Set by the layout.
  std::size_t slot = 0;
  // A text or number of the client or the claim, the same on every record of one file: records
  // that hold the same such values share them (see Record::shareHead).
  bool head = false;
  // A text the catalog gives a plant (its names, code, requirements), the same on each of its
  // lines: records that hold the same such texts share them (see Record::sharePlant).
  bool plant = false;
  // The column's place among the columns of its kind (texts and dates counted together): where
  // the staging form keeps it. Set by the layout.
  std::size_t ordinal = 0;
};

// The four kinds of transfer file, numbered as the import numbers its sources.
enum class Kind { xc4 = 1, xp4 = 2, xc3 = 3, xp3 = 4 };

// "xc4", "xp4", "xc3", "xp3": the file extension and the tag of the last column.
std::string tagOf(Kind kind);
bool isClaimFile(Kind kind);

class Layout {
public:
  explicit Layout(std::vector<Column> columns);
  const std::vector<Column> &columns() const { return columns_; }
  std::size_t size() const { return columns_.size(); }
  const Column &operator[](std::size_t i) const { return columns_[i]; }
  // The position of a column; throws std::out_of_range for a name the layout lacks.
  std::size_t indexOf(std::string_view name) const;
  std::size_t textBytes() const { return headBytes_ + plantBytes_ + ownBytes_; }
  std::size_t headBytes() const { return headBytes_; }   // of the head's texts
  std::size_t plantBytes() const { return plantBytes_; } // of the plant's texts
  std::size_t ownBytes() const { return ownBytes_; }     // of the other texts
  std::size_t numberSlots() const { return numbers_; }
  std::size_t headNumbers() const { return headNumbers_; }
  std::size_t ownNumbers() const { return numbers_ - headNumbers_; }
  std::size_t textColumns() const { return texts_; }

private:
  std::vector<Column> columns_;
  // indexOf's table: open addressing on a hash of the name, each slot a column's position + 1 (0
  // empty). Every value an import converts is looked up by its column's name.
  std::vector<std::uint16_t> slots_;
  std::size_t headBytes_ = 0, plantBytes_ = 0, ownBytes_ = 0;
  std::size_t numbers_ = 0, headNumbers_ = 0;
  std::size_t texts_ = 0;
};

// 58 columns: line item and plant name records of one claim.
const Layout &claimLayout();
// 30 columns: one plant size of a grower's list.
const Layout &plantListLayout();
const Layout &layoutOf(Kind kind);
// The longest line any of the four kinds can hold: every column at its widest, with its quotes, a
// sign and a decimal point, its delimiter and the line end. Generous, never short.
std::size_t longestLegalLine();

} // namespace core::transfer
