/*
 * Checks that a RegionTable hands out its rows in the right order, whichever way its sort goes.
 * Two tests build large sets of rows, work out the expected order with std::stable_sort on plain
 * keys and compare it row by row. The third picks rows out of a shared sorted list and checks
 * orders, keys and seeks against values written by hand. Equal keys must keep their earlier order
 * throughout, so ties are checked as strictly as the rest.
 */
#include "core/shell/region_table.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

using core::shell::RegionSource;
using core::shell::RegionTable;

// The reference key: padding to 60, the width the tables below are built with, makes a short name
// compare as if blanks followed it. Strings compare their bytes as unsigned, so \xc9 sorts after
// every ASCII letter.
std::string keyOf(std::string_view name) { return tables::text::upper(tables::text::pad(name, 60)); }

// Names that share long prefixes, differ only in case or past the 8th, 16th or 32nd byte, repeat,
// are empty or end where a word of the sort ends: the cases a word-wise sort can get wrong.
std::vector<std::string> awkwardNames(std::size_t count) {
  const std::vector<std::string> stems = {"",         "Acer",           "ACER",  "acer palmatum", "Acer palmatum 'Bloodgood'",
                                          "Acer palmatum 'Bloodgood' x", "Abies", "Ab", "\xe9rable", "\xc9RABLE",
                                          "12345678", "1234567",        "123456789"};
  // The fixed seed gives the same names on each run, so a failing row can be found again.
  std::mt19937 rng(11);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string n = stems[rng() % stems.size()];
    const int tail = int(rng() % 4);
    // Adds 0, 6, 12 or 18 characters. The longest stem has 27, so names reach at most 45 bytes and
    // the cut at 60 leaves them whole.
    for (int k = 0; k < tail * 6; ++k) n += "aAbB zZ"[rng() % 7];
    while (!n.empty() && n.back() == ' ') n.pop_back();
    names.push_back(n.substr(0, 60));
  }
  return names;
}

TEST(RegionTableOrder, NamesSortAsTheirKeysWithEqualKeysInGivenOrder) {
  // Small sets take one way through the sort, large runs of equal prefixes another.
  for (std::size_t count : {0u, 1u, 7u, 300u, 5000u}) {
    const std::vector<std::string> names = awkwardNames(count);
    std::vector<std::uint32_t> expected(names.size());
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keyOf(names[a]) < keyOf(names[b]); });

    std::vector<RegionSource> rows;
    // The serial carries the given position, which tells apart rows whose names are identical.
    for (std::size_t i = 0; i < names.size(); ++i) rows.push_back({names[i], std::int64_t(i), 'B'});
    const RegionTable t("rso_bot", 60, rows);
    ASSERT_EQ(t.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(t.row(i).serial, std::int64_t(expected[i])) << "count " << count << ", row " << i;
      ASSERT_EQ(t.row(i).name, names[expected[i]]);
    }
  }
}

TEST(RegionTableOrder, TypeAndSerialOrdersKeepNameOrderAmongEqualKeys) {
  // Serials close together are counted into place; one far off takes a comparison sort instead.
  for (std::int64_t far : {std::int64_t(9), std::int64_t(99999999)}) {
    const std::string letters = "QWERTYUIOPASDFGH";
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 400; ++i) names.push_back(letters[i % letters.size()] + std::to_string(i));
    std::vector<RegionSource> rows;
    for (std::size_t i = 0; i < names.size(); ++i)
      rows.push_back({names[i], i % 7 == 0 ? far : std::int64_t(i % 5), "BCI"[i % 3]});
    RegionTable t("rso_bot", 60, rows, RegionTable::Given::unsorted);
    t.addOrder("type", RegionTable::Key::type);
    t.addOrder("serial", RegionTable::Key::serial);

    for (auto [order, key] : {std::pair{"type", RegionTable::Key::type}, std::pair{"serial", RegionTable::Key::serial}}) {
      // Row numbers already follow name order, so a stable sort starting from 0, 1, 2... leaves
      // ties in name order.
      std::vector<std::uint32_t> expected(t.size());
      std::iota(expected.begin(), expected.end(), 0u);
      std::stable_sort(expected.begin(), expected.end(), [&, key = key](std::uint32_t a, std::uint32_t b) {
        return key == RegionTable::Key::type ? t.row(a).type < t.row(b).type : t.row(a).serial < t.row(b).serial;
      });
      EXPECT_EQ(t.order(order), expected) << order << " with far serial " << far;
    }
  }
}

TEST(RegionTableOrder, RowsPickedFromSharedNamesKeepTheirOrderAndKeys) {
  std::vector<std::string> names = {"zelkova", "Abelia", "No Common Name", "ILEX", "no common name either"};
  std::vector<RegionSource> rows;
  for (std::size_t i = 0; i < names.size(); ++i) rows.push_back({names[i], std::int64_t(i + 1), ' '});
  // The picks below are positions in this sorted list: leaving out 1 drops ILEX, and the four rows
  // left are numbered 0 to 3.
  auto sorted = std::make_shared<const core::shell::SortedNames>(40, rows);
  // In name order: Abelia, ILEX, No Common Name, no common name either, zelkova.
  RegionTable t("rso_com", sorted, {0, 2, 3, 4});
  t.addOrder("name", RegionTable::Key::upperName);
  t.addOrder("nameonly", RegionTable::Key::upperName,
             [](const core::shell::RegionName &r) { return tables::text::upper(r.name).rfind("NO COMMON", 0) != 0; });
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t.row(0).name, "Abelia");
  EXPECT_EQ(t.row(3).name, "zelkova");
  EXPECT_EQ(t.order("nameonly"), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(t.key("name", 3), tables::text::pad("ZELKOVA", 40));
  EXPECT_EQ(t.nameField(0), tables::text::pad("Abelia", 40));
  // Row 1 has a blank where the sought text has its E, so the first match is row 2.
  EXPECT_EQ(t.seek("name", "NO COMMON NAME E"), 2u);
  EXPECT_EQ(t.seek("name", "ILEX"), t.size());
  // The sought text is 7 + 33 + 1 = 41 bytes, one longer than the key, so it matches nothing
  // although its first 40 bytes equal a key.
  EXPECT_EQ(t.seek("name", "ZELKOVA" + std::string(33, ' ') + "X"), t.size());
}

} // namespace
