// The engine's fast paths (blank trimming a word at a time, number parsing without wide arithmetic,
// tag sorting on key words) against plain reference versions of the same rules.

#include "support/temp_dir.h"
#include "tables/decimal.h"
#include "tables/table.h"
#include "tables/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace tables;
using testing_support::TempDir;

namespace {

// Deliberately plain, one byte at a time, so that it can serve as the yardstick. A no-break space
// (0xA0) is text and stays.
std::string_view referenceTrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

TEST(FastPaths, TrimRightAgreesWithTheByteByByteRule) {
  // Every string of up to nine bytes over blank, NUL, a letter and a no-break space, and longer
  // random ones, so that the trailing blanks cross word boundaries (and the sixteen-byte loads and
  // stretches of 64 of the wide path) everywhere.
  const char alphabet[] = {' ', '\0', 'a', '\xA0', '@'};
  std::vector<std::string> samples;
  for (int len = 0; len <= 9; ++len) {
    std::vector<int> digit(std::size_t(len), 0);
    for (;;) {
      std::string s;
      for (int d : digit) s += alphabet[d];
      samples.push_back(s);
      int i = 0;
      while (i < len && ++digit[std::size_t(i)] == int(sizeof alphabet)) digit[std::size_t(i++)] = 0;
      if (i == len) break;
    }
  }
  std::mt19937 rng(3);
  for (int n = 0; n < 20000; ++n) {
    std::string s(rng() % 200, ' ');
    // Text somewhere inside blanks: right-aligned numbers lead with them.
    std::size_t end = s.empty() ? 0 : rng() % s.size(), begin = end ? rng() % (end + 1) : 0;
    for (std::size_t i = begin; i < end; ++i) s[i] = alphabet[rng() % sizeof alphabet];
    samples.push_back(s);
  }
  for (const std::string &s : samples) {
    const std::string_view right = referenceTrimRight(s), both = text::trimLeft(right);
    ASSERT_EQ(text::trimRight(s), right) << "length " << s.size();
    ASSERT_EQ(text::trim(s), both) << "length " << s.size();
    if (!both.empty()) ASSERT_EQ(text::trim(s).data(), both.data()) << "length " << s.size();
  }
}

// The limits are the largest signed 64-bit number, 9223372036854775807, and 18 decimals; one step
// past either is refused. Leading zeros do not count as digits, so 23 characters can still mean 1.
TEST(FastPaths, NumberParsingAtTheEdgesOfItsFastPath) {
  struct Case {
    const char *text;
    const char *value; // nullptr: refused
  } cases[] = {
      {"999999999999999999", "999999999999999999"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775807", "-9223372036854775807"},
      {"9223372036854775808", nullptr},
      {"123456789012345678.5", "123456789012345678.5"},
      {"0.000000000000000001", "0.000000000000000001"},
      {"0.0000000000000000001", nullptr},
      {"00000000000000000000001", "1"},
      {"-0.50", "-0.50"},
      {"  +12.", "12"},
      {"1..2", nullptr},
      {"1.2.", nullptr},
      {"-.", nullptr},
      {"+", nullptr},
      {"1-", nullptr},
      {"12\xB2", nullptr},
      {"\xFF", nullptr},
      {"*8", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto v = Decimal::parse(c.text);
    if (!c.value) {
      EXPECT_FALSE(v) << v->toString();
      continue;
    }
    ASSERT_TRUE(v);
    EXPECT_EQ(v->toString(), c.value);
  }
}

// Walks the tag in order and seeks every key: the order must be by key then record number over
// the visible records, and a seek must land on the first record of its key.
void expectKeyOrder(Table &t, const TagDef &def) {
  SCOPED_TRACE(def.name);
  std::vector<std::pair<std::string, std::uint32_t>> expected;
  for (std::uint32_t r = 1; r <= t.physicalCount(); ++r)
    if (!t.view(r).deleted()) expected.emplace_back(t.keyOf(def.name, t.view(r)), r);
  std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
    int c = std::memcmp(a.first.data(), b.first.data(), a.first.size());
    return c < 0 || (c == 0 && a.second < b.second);
  });
  Cursor c(t, def.name);
  std::size_t i = 0;
  for (bool ok = c.first(); ok; ok = c.next(), ++i) {
    ASSERT_LT(i, expected.size());
    ASSERT_EQ(c.recno(), expected[i].second) << "at " << i;
    ASSERT_EQ(c.key(), expected[i].first) << "at " << i;
  }
  EXPECT_EQ(i, expected.size());
  Cursor s(t, def.name);
  for (std::size_t k = 0; k < expected.size(); k += 7) {
    std::size_t first = k;
    while (first > 0 && expected[first - 1].first == expected[k].first) --first;
    ASSERT_TRUE(s.seek(expected[k].first));
    ASSERT_EQ(s.recno(), expected[first].second) << "seek of entry " << k;
  }
}

TEST(FastPaths, TagOrderIsKeyThenRecordNumberForEveryWidth) {
  TempDir dir;
  const std::string path = dir.file("keys.dbf");
  auto t = Table::create(path, {{"k", 'C', 40}, {"n", 'N', 6}}, OpenMode::Exclusive);
  // Keys with long shared beginnings, duplicates, and bytes above 0x7F that must sort after ASCII.
  std::mt19937 rng(11);
  const char *stems[] = {"ACER RUBRUM 'OCTOBER GLORY' ", "ACER RUBRUM 'OCTOBER GLORY' ", "ACER", "",
                         "\xC9RABLE", "ZELKOVA SERRATA 'GREEN VASE' 15-20 GAL"};
  for (int i = 0; i < 1500; ++i) {
    Record r = t->blank();
    std::string k = stems[rng() % std::size(stems)];
    for (int extra = int(rng() % 4); extra > 0; --extra) k += char("aZ \x80\xE9"[rng() % 5]);
    r.set("k", k);
    r.setNum("n", Decimal(std::int64_t(rng() % 150)));
    t->append(r);
  }
  for (std::uint32_t r = 7; r <= t->physicalCount(); r += 13) t->remove(r);

  // Text pieces of every width (a read-only open reads these keys in the records, joined from two
  // spans), and keys that the records do not hold as they are: capitals of small letters, numbers
  // too wide for their piece.
  std::vector<TagDef> defs;
  for (int width : {1, 7, 8, 9, 15, 16, 17, 31, 33, 40})
    defs.push_back({std::string("w").append(std::to_string(width)), {KeyPart::text("k", width), KeyPart::number("n", 3)}});
  defs.push_back({"upper", {KeyPart::upper("k")}});
  defs.push_back({"n2", {KeyPart::number("n", 2)}});
  defs.push_back({"n6k", {KeyPart::number("n", 6), KeyPart::text("k", 4)}});
  for (const TagDef &def : defs) {
    t->addTag(def);
    expectKeyOrder(*t, def);
  }
  t.reset();
  auto readOnly = Table::open(path, OpenMode::ReadOnly);
  for (const TagDef &def : defs) {
    readOnly->addTag(def);
    expectKeyOrder(*readOnly, def);
  }
}

TEST(FastPaths, TagOverRecordsAlreadyInKeyOrder) {
  // Serials ascending with repeats and deleted records among them, as a catalog is delivered; one
  // record out of order at the end.
  TempDir dir;
  const std::string path = dir.file("serials.dbf");
  auto t = Table::create(path, {{"serial", 'N', 8}, {"name", 'C', 10}}, OpenMode::Exclusive);
  for (int i = 0; i < 400; ++i) {
    Record r = t->blank();
    r.setNum("serial", Decimal(std::int64_t(i / 3)));
    r.set("name", std::string(1, char('A' + i % 26)));
    t->append(r);
  }
  for (std::uint32_t r = 5; r <= t->physicalCount(); r += 11) t->remove(r);
  const TagDef bySerial{"serial", {KeyPart::number("serial", 8)}};
  for (bool outOfOrder : {false, true}) {
    SCOPED_TRACE(outOfOrder);
    if (outOfOrder) {
      Record r = t->blank();
      r.setNum("serial", Decimal(std::int64_t(17)));
      t->append(r);
    }
    t.reset();
    auto readOnly = Table::open(path, OpenMode::ReadOnly);
    readOnly->addTag(bySerial);
    expectKeyOrder(*readOnly, bySerial);
    readOnly.reset();
    t = Table::open(path, OpenMode::Exclusive);
    t->addTag(bySerial);
    expectKeyOrder(*t, bySerial);
  }
}

} // namespace
