#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core::shell {

// One row of a region name table; `type` is blank in `rso_com`.
struct RegionName {
  std::string_view name; // as the catalog stores it, without its trailing blanks; valid while the table lives
  std::int64_t serial = 0;
  char type = ' ';
};

// A row as it is read from the catalog, before it is sorted and copied.
struct RegionSource {
  std::string_view name;
  std::int64_t serial = 0;
  char type = ' ';
};

// Names in the order of the name in capitals (equal names in the order they were given), in a block
// of text of their own. Made once per catalog table: the region tables of every office are cut from
// it without sorting or copying a name again.
class SortedNames {
public:
  // Rows given `inNameOrder` are taken in their order; otherwise they are sorted.
  SortedNames(std::size_t nameWidth, const std::vector<RegionSource> &rows, bool inNameOrder = false);
  SortedNames(const SortedNames &) = delete; // the rows point into this object's own text
  SortedNames &operator=(const SortedNames &) = delete;

  std::size_t nameWidth() const { return nameWidth_; }
  std::size_t size() const { return rows_.size(); }
  RegionName row(std::size_t i) const {
    const Row &r = rows_[i];
    return {std::string_view(text_.data() + r.at, r.length), r.serial, r.type};
  }
  // The rows' smallest and largest serials (0 and -1 when there are no rows).
  std::int64_t minSerial() const { return minSerial_; }
  std::int64_t maxSerial() const { return maxSerial_; }

private:
  // A row in sixteen bytes, its name a place in `text_`: a large catalog has most of a million.
  struct Row {
    std::uint32_t at;
    std::uint16_t length;
    char type;
    std::int64_t serial;
  };
  std::size_t nameWidth_;
  std::vector<char> text_;
  std::vector<Row> rows_;
  std::int64_t minSerial_ = 0, maxSerial_ = -1;
};

// A region name table (`rso_bot`, `rso_com`), held in memory since nothing outside the running
// program reads it: its rows in name order (the name in capitals; equal names in the order they were
// given) and its named orders over them. Keys are as the orders define them: `name` and `nameonly`
// the name in capitals at the name's field width, `type` the kind, `serial` the serial right-aligned
// in 8. The rows are positions in a SortedNames that the table shares, so a table costs a few
// numbers per row.
class RegionTable {
public:
  enum class Key { upperName, type, serial };

  RegionTable() = default;
  // The rows of `source` at the positions `picked`, which ascend.
  RegionTable(std::string tableName, std::shared_ptr<const SortedNames> source, std::vector<std::uint32_t> picked);
  // Rows given `inNameOrder` are taken in their order; otherwise they are sorted.
  enum class Given { unsorted, inNameOrder };
  RegionTable(std::string tableName, std::size_t nameWidth, const std::vector<RegionSource> &rows,
              Given given = Given::unsorted);

  const std::string &tableName() const { return tableName_; }
  std::size_t nameWidth() const { return source_ ? source_->nameWidth() : 0; }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  RegionName row(std::size_t i) const { return source_->row(rows_.at(i)); }
  // The stored name field, blank-filled to its width.
  std::string nameField(std::size_t i) const;

  // Adds an order over the rows that pass `keep` (all when it is empty), by key then row.
  void addOrder(const std::string &orderName, Key key, bool (*keep)(const RegionName &) = nullptr);
  bool hasOrder(std::string_view orderName) const;
  // Row numbers (0-based) in the order; a missing order is a std::out_of_range.
  const std::vector<std::uint32_t> &order(std::string_view orderName) const;
  std::string key(std::string_view orderName, std::size_t row) const;
  // Position within the order of the first row whose key begins with `prefix`; the order's size when
  // none does.
  std::size_t seek(std::string_view orderName, std::string_view prefix) const;

private:
  struct Order {
    std::string name;
    Key key;
    std::vector<std::uint32_t> rows;
  };
  const Order &find(std::string_view orderName) const;
  std::string keyOf(Key key, std::size_t row) const;
  int comparePrefix(Key key, std::size_t row, std::string_view prefix) const;

  std::string tableName_;
  std::shared_ptr<const SortedNames> source_;
  std::vector<std::uint32_t> rows_; // positions in source_
  std::vector<Order> orders_;
};

// The positions of `names` in the order of the names in capitals, compared as blank-filled keys;
// equal names keep their order.
std::vector<std::uint32_t> orderInCapitals(const std::vector<std::string_view> &names);

} // namespace core::shell
