#pragma once

#include "tables/table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The plant catalog of one installation: read-only tables in the catalog folder.
namespace core::catalog {

class Catalog {
public:
  // Opens the seven tables that stay open for the whole run, read-only and with their orders:
  // `botnical` (orders `serial`, `TYPE`), `common` (`serial`), `keyword` (`serial`), `rsozone`
  // (`store_code`: office, then serial), `counties`, `vx_cropp` (`position`) and `vx_pricf`
  // (`serial`). `botnical` is opened first. A missing or damaged table is a TableError naming it.
  explicit Catalog(std::string folder);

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

  // The records of `botnical` or `common` in the order of the name in capitals (equal names in
  // stored order, deleted records left out), with their serials (-1 where unreadable), made at the
  // first call: every region name table is cut from it without sorting again.
  struct NamedRecord {
    std::uint32_t recno;
    std::int32_t serial;
  };
  const std::vector<NamedRecord> &nameOrder(const tables::Table &table) const;

private:
  std::unique_ptr<tables::Table> open(std::string_view name) const;

  std::string folder_;
  mutable std::vector<NamedRecord> botnicalNames_, commonNames_;
  mutable bool botnicalSorted_ = false, commonSorted_ = false;
  std::unique_ptr<tables::Table> botnical_, common_, keyword_, rsozone_, counties_, vx_cropp_, vx_pricf_;
};

} // namespace core::catalog
