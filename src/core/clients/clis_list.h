#pragma once

#include "tables/table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The read-only browse windows of the client screen: "CLIENT LIST" over the clients in the screen's
// order and "CLAIM LIST" over one client's claims by date of loss. A list is built when it opens,
// in memory, from the records visible then; the screen loads each row the cursor reaches.
namespace core::clients {

struct BrowseColumn {
  std::string heading;
  std::size_t width; // in characters
};

struct BrowseRow {
  std::uint32_t recno = 0;  // the record behind the row
  std::int64_t list_no = 0; // the claim of a claim list row
  std::string key;          // the row's key in the list's order; rows are in ascending key order
  std::vector<std::string> cells;
};

class BrowseList {
public:
  // What typing searches: the key of the list's order, or the text of the first column as shown
  // (where the key is not what the user reads, as a date kept year first).
  enum class SearchBy { key, shown };

  BrowseList(std::string title, std::vector<BrowseColumn> columns, std::vector<BrowseRow> rows, std::size_t current,
             SearchBy searchBy = SearchBy::key)
      : title_(std::move(title)), columns_(std::move(columns)), rows_(std::move(rows)), current_(current),
        searchBy_(searchBy) {}

  const std::string &title() const { return title_; }
  const std::vector<BrowseColumn> &columns() const { return columns_; }
  const std::vector<BrowseRow> &rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }
  std::size_t current() const { return current_; }
  const BrowseRow &currentRow() const { return rows_.at(current_); }
  void moveTo(std::size_t row) { current_ = row; }

  // Incremental search. By key: the first row whose key is equal to or after the typed text in
  // upper case, nothing when every key sorts before it. By what is shown: the first row whose first
  // column begins with the typed text, ignoring case; nothing when none does.
  std::optional<std::size_t> search(std::string_view typed) const;

private:
  std::string title_;
  std::vector<BrowseColumn> columns_;
  std::vector<BrowseRow> rows_;
  std::size_t current_ = 0;
  SearchBy searchBy_ = SearchBy::key;
};

// The clients in the order of `tag` ("name": name and policy; "policy": policy and name), starting
// at the record `at` (the first row when it is not among them).
BrowseList clis_c_list(tables::Table &client, std::string_view tag, std::uint32_t at);

// The client's claims ordered by date of loss (claims without a date first), then inspection
// number, starting at the claim `at`.
BrowseList clis_u_list(tables::Table &ap_listc, std::int64_t clientId, std::int64_t at);

} // namespace core::clients
