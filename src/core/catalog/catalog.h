#pragma once

#include "core/shell/catalog_check.h"
#include "core/shell/region_table.h"
#include "tables/table.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The plant catalog of one installation: read-only tables in the catalog folder.
namespace core::catalog {

// A set of plants, as a bit per serial: a membership test costs next to nothing.
class SerialSet {
public:
  void add(std::int64_t serial) {
    if (serial < 0) return;
    const std::size_t word = std::size_t(serial) / 64;
    if (word >= bits_.size()) bits_.resize(word + 1, 0);
    const std::uint64_t bit = std::uint64_t(1) << (std::size_t(serial) % 64);
    count_ += (bits_[word] & bit) == 0;
    bits_[word] |= bit;
  }
  bool contains(std::int64_t serial) const {
    return serial >= 0 && std::size_t(serial) / 64 < bits_.size() &&
           (bits_[std::size_t(serial) / 64] >> (std::size_t(serial) % 64) & 1) != 0;
  }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

private:
  std::vector<std::uint64_t> bits_;
  std::size_t count_ = 0;
};

class Catalog {
public:
  // Opens the seven tables that stay open for the whole run, read-only and with their orders:
  // `botnical` (orders `serial`, `TYPE`), `common` (`serial`), `keyword` (`serial`), `rsozone`
  // (`store_code`: office, then serial), `counties`, `vx_cropp` (`position`) and `vx_pricf`
  // (`serial`). `botnical` is opened first. A missing or damaged table is a TableError naming it.
  explicit Catalog(std::string folder);

  // The same, taking over the tables the start-up check already opened (any it lacks are opened).
  Catalog(std::string folder, shell::CheckedTables checked);

  // Whether the folder holds the botanical name table, without which nothing can run.
  static bool hasBotanical(const std::string &folder);

  const std::string &folder() const { return folder_; }

  tables::Table &botnical() const { return *botnical_; }
  tables::Table &common() const { return *common_; }
  tables::Table &keyword() const { return *keyword_; }
  tables::Table &rsozone() const { return *rsozone_; }
  tables::Table &counties() const { return *counties_; }
  tables::Table &vx_cropp() const { return *vx_cropp_; }
  tables::Table &vx_pricf() const { return *vx_pricf_; }

  // A reference table opened for one use: `vx_nstat`, `causes`, `usdaclass`, `ap_stype`, `sk`.
  // The caller closes it by dropping it.
  std::unique_ptr<tables::Table> openReference(std::string_view name) const;

  // The path of a catalog table file, found whatever the case of its name; a TableError when missing.
  std::string tablePath(std::string_view name) const;

  // The names of `botnical` or `common` in the order of the name in capitals (equal names in stored
  // order, deleted records left out), with their serials (-1 where unreadable) and, for `botnical`,
  // kinds; made at the first call: every region name table is cut from it without sorting again.
  std::shared_ptr<const shell::SortedNames> sortedNames(const tables::Table &table) const;

  // The plants that have an `rsozone` record for the office `rso`; every office's are gathered in
  // one reading of the table, at the first call.
  const SerialSet &officeSerials(std::string_view rso) const;

  // The `keyword` records as (serial, name) with the distinct names numbered in alphabetical order,
  // made at the first call: the keyword list of a region is cut from it without reading the table.
  struct KeywordIndex {
    std::vector<std::string> names; // distinct, trailing blanks left out, in byte order
    struct Entry {
      std::int64_t serial;
      std::uint32_t name; // position in names
    };
    std::vector<Entry> entries; // in stored order
  };
  const KeywordIndex &keywordIndex() const;

private:
  std::unique_ptr<tables::Table> open(std::string_view name) const;
  std::unique_ptr<tables::Table> take(shell::CheckedTables &checked, std::string_view name) const;

  std::string folder_;
  mutable std::shared_ptr<const shell::SortedNames> botnicalNames_, commonNames_;
  mutable std::unique_ptr<std::map<std::string, SerialSet, std::less<>>> offices_;
  mutable std::unique_ptr<KeywordIndex> keywords_;
  std::unique_ptr<tables::Table> botnical_, common_, keyword_, rsozone_, counties_, vx_cropp_, vx_pricf_;
};

} // namespace core::catalog
