/*
 * Builds the rows of the two browse windows from table cursors and searches them. Each builder
 * walks an index once, copies what it needs into rows and returns them with a start row, so the
 * finished list no longer reads the table. The key search relies on ascending keys, which the
 * client list gets from its index and the claim list from a sort.
 */
#include "core/clients/clis_list.h"

#include "core/store/claim_records.h"
#include "tables/text.h"

#include <algorithm>

namespace core::clients {

namespace text = tables::text;

std::optional<std::size_t> BrowseList::search(std::string_view typed) const {
  const std::string wanted = text::upper(typed);
  if (searchBy_ == SearchBy::shown) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (!rows_[i].cells.empty() && text::prefixEquals(text::upper(rows_[i].cells[0]), wanted)) return i;
    return std::nullopt;
  }
  // Finds the first key not less than the typed text: with keys ADAMS and BAKER, typing B gives
  // row 1.
  auto it = std::lower_bound(rows_.begin(), rows_.end(), wanted,
                             [](const BrowseRow &row, const std::string &w) { return row.key < w; });
  if (it == rows_.end()) return std::nullopt;
  return std::size_t(it - rows_.begin());
}

BrowseList clis_c_list(tables::Table &client, std::string_view tag, std::uint32_t at) {
  const bool byPolicy = tag == "policy";
  const store::ClientCodec codec(client);
  std::vector<BrowseRow> rows;
  std::size_t current = 0;
  tables::Cursor c(client, tag);
  for (bool more = c.first(); more; more = c.next()) {
    const store::ClientRecord r = codec.decode(c.view());
    std::string name(text::trimRight(r.name)), policy(text::trimRight(r.policy));
    // The row about to be pushed gets the index rows.size(), so this test has to run before the
    // push.
    if (c.recno() == at) current = rows.size();
    rows.push_back({c.recno(), 0, c.key(), byPolicy ? std::vector{policy, name} : std::vector{name, policy}});
  }
  std::vector<BrowseColumn> columns =
      byPolicy ? std::vector<BrowseColumn>{{"Policy", 14}, {"Name", 55}} : std::vector<BrowseColumn>{{"Name", 40}, {"Policy", 14}};
  return BrowseList("CLIENT LIST", std::move(columns), std::move(rows), current);
}

BrowseList clis_u_list(tables::Table &ap_listc, std::int64_t clientId, std::int64_t at) {
  const store::HeaderCodec codec(ap_listc);
  const std::string client = text::key8(clientId);
  std::vector<BrowseRow> rows;
  tables::Cursor c(ap_listc, "key");
  // Only the leading client part of the key is compared, so the walk ends at the first key of
  // another client.
  for (bool more = c.seek(client); more && c.key().compare(0, client.size(), client) == 0; more = c.next()) {
    const store::HeaderRecord r = codec.decode(c.view(), false);
    // A blank date sorts as blanks, before every real date.
    std::string key = r.date_loss.ymd() + text::rightAligned(r.claim_no, 10) + text::key4(r.list_no);
    rows.push_back({c.recno(), r.list_no, std::move(key),
                    {r.date_loss.mdy(), std::to_string(r.claim_no), std::string(text::trimRight(r.loss_code))}});
  }
  std::sort(rows.begin(), rows.end(), [](const BrowseRow &a, const BrowseRow &b) { return a.key < b.key; });
  // Looked up after the sort, which moves rows; row 0 stays current when no claim matches.
  std::size_t current = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].list_no == at) current = i;
  return BrowseList("CLAIM LIST", {{"Loss", 10}, {"Insp.No.", 8}, {"Cause", 5}}, std::move(rows), current,
                    BrowseList::SearchBy::shown);
}

} // namespace core::clients
