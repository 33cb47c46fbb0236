#pragma once

#include "core/shell/region_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tables {
class Table;
}

// The lookup's name list: the entries of one region name table that the include options and the
// screen's filter let through, in the order of the name in capitals. It holds only row numbers of the
// region table, so building it never copies a name, and a search in it is a binary search.
namespace core::catalog {

enum class SearchKind { botanical, common };

enum class FilterType { none, keyword, plantType, containing };

// The filter in force; a filter whose value is blank is no filter (see effective()).
struct LookupFilter {
  FilterType type = FilterType::none;
  std::string value; // the keyword, the crop type code or the text to look for

  LookupFilter effective() const;
};

// Which name kinds the botanical list takes ("B", "C", "I").
struct IncludedKinds {
  bool botanical = true, commercial = true, invalid = false;
  bool includes(char type) const;
  bool all() const { return botanical && commercial && invalid; }
};

class LookupNameList {
public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  LookupNameList() = default;

  // Builds the list from `table` (`rso_bot` for the botanical search, `rso_com` for the common one).
  // The keyword filter reads `keyword`, the crop type filter `vx_pricf`; both are read once per
  // build, never per entry.
  static LookupNameList build(const shell::RegionTable &table, SearchKind kind, const IncludedKinds &kinds,
                              const LookupFilter &filter, const tables::Table &keyword,
                              const tables::Table &vx_pricf);

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  shell::RegionName entry(std::size_t i) const { return table_->row(rows_[i]); }
  std::uint32_t regionRow(std::size_t i) const { return rows_[i]; }

  // The first entry whose name in capitals begins with `text` (taken without surrounding blanks, in
  // capitals); npos when none does.
  std::size_t seekPrefix(std::string_view text) const;
  // The first entry whose name in capitals is equal to or after `text` in capitals, both blank-filled
  // to the same width; size() when every name is smaller.
  std::size_t seekAtLeast(std::string_view text) const;
  // The first entry of a plant, or of a region row, in list order; npos when it has none.
  std::size_t findSerial(std::int64_t serial) const;
  std::size_t findRegionRow(std::uint32_t row) const;

  // Under the keyword filter, the class of the chosen keyword when the catalog has it only with a
  // class that is not blank, so that no plant can pass the filter; empty otherwise.
  const std::string &keywordClass() const { return keywordClass_; }

private:
  const shell::RegionTable *table_ = nullptr;
  std::vector<std::uint32_t> rows_;
  std::string keywordClass_;
};

// The names the common-name lists leave out: those that in capitals begin with "NO COMMON".
bool isCommonPlaceholder(std::string_view name);

// Compares two names as their keys compare: in capitals, blank-filled to the same width, byte by byte.
int compareUpper(std::string_view a, std::string_view b);

} // namespace core::catalog
