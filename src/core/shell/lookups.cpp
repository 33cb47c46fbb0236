/*
 * Looks up states, counties, loss causes and plant names in open tables, and completes typed dates
 * and years. State, county and loss lookups scan in stored order and take the first record whose
 * field begins with the given text, while plant names are sought by key through an index. A miss
 * gives an empty string, or false for `NdsmtAllowed`, so callers cannot tell a missing record from
 * a blank field. The date functions use no table and share `yearPart`.
 */
#include "core/shell/lookups.h"

#include "tables/text.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace core::shell {

namespace text = tables::text;

namespace {

// The first record in stored order whose `field` begins with `given`; 0 when there is none.
std::uint32_t firstMatch(const tables::Table &table, std::string_view field, std::string_view given) {
  const int f = table.fieldIndex(field);
  std::uint32_t found = 0;
  // Returning true asks for the next record and false ends the scan. Because the match is by
  // prefix, a shortened text takes whichever fitting record is stored first.
  table.scan([&](const tables::RecordView &r) {
    if (!text::prefixEquals(r.raw(f), given)) return true;
    found = r.recno();
    return false;
  });
  return found;
}

// A field's value as text: a character field without its trailing blanks, a number as its digits.
std::string valueText(const tables::RecordView &r, int field) {
  const tables::Field &f = r.table().fields()[std::size_t(field)];
  switch (f.type) {
  case 'N': case 'F': case 'I': case 'Y': {
    std::string_view raw = text::trim(r.raw(field));
    // A blank number stays blank, so it can be told from a stored 0.
    if (raw.empty()) return {};
    // Whole numbers are printed as integers; currency goes through the decimal route whatever its
    // field's decimal count says.
    return f.decimals == 0 && f.type != 'Y' ? std::to_string(r.integer(field)) : r.num(field).toString();
  }
  case 'L':
    return r.logical(field) ? "T" : "F";
  case 'D':
    return r.date(field).mdy();
  case 'M':
    return r.memo(field);
  default:
    return std::string(text::trimRight(r.raw(field)));
  }
}

std::string stateField(const tables::Table &vx_nstat, std::string_view matchField, std::string_view given,
                       std::string_view wanted) {
  std::uint32_t recno = firstMatch(vx_nstat, matchField, given);
  if (recno == 0) return {};
  return valueText(vx_nstat.view(recno), vx_nstat.fieldIndex(wanted));
}

// The key is the kind letter followed by the serial in its `key8` form. `nullopt` means there is
// no such record, while a record with a blank field gives an empty string; `bcom_name` depends on
// the difference.
std::optional<std::string> nameOfKind(tables::Table &botnical, const char *kind, std::int64_t serial,
                                      std::string_view field) {
  tables::Cursor cursor(botnical, "TYPE");
  if (!cursor.seek(std::string(kind) + text::key8(serial))) return std::nullopt;
  return valueText(cursor.view(), botnical.fieldIndex(field));
}

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Expects digits only and does not guard against overflow; the callers here pass four at most.
int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// The last four characters without surrounding blanks.
std::string_view yearPart(std::string_view text) {
  // This suits a ten-character date field: "03/05/24  " ends in "24  " and gives "24". Without the
  // two blanks the last four characters would be "5/24".
  return tables::text::trim(text.size() > 4 ? text.substr(text.size() - 4) : text);
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Whether `t` is a real date written exactly as MM/DD/YYYY.
bool wellFormedDate(std::string_view t) {
  // The length is tested first, so the fixed positions read here and below exist.
  if (t.size() != 10 || t[2] != '/' || t[5] != '/') return false;
  std::string_view mm = t.substr(0, 2), dd = t.substr(3, 2), yyyy = t.substr(6, 4);
  if (!digits(mm) || !digits(dd) || !digits(yyyy)) return false;
  int m = number(mm), d = number(dd), y = number(yyyy);
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be in range before it serves as an index into `days`.
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  // February gains a day in leap years: 02/29/2024 passes, 02/29/2023 fails, and so does
  // 02/29/1900, a century not divisible by 400.
  return d <= days[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
}

} // namespace

std::string state2ab(const tables::Table &t, std::string_view state) { return stateField(t, "state", state, "abrev"); }
std::string ab2state(const tables::Table &t, std::string_view ab) { return stateField(t, "abrev", ab, "state"); }
std::string ab2fips(const tables::Table &t, std::string_view ab) { return stateField(t, "abrev", ab, "state_no"); }
std::string ab2rso(const tables::Table &t, std::string_view ab) { return stateField(t, "abrev", ab, "rso"); }

bool NdsmtAllowed(const tables::Table &t, std::string_view ab) {
  std::uint32_t recno = firstMatch(t, "abrev", ab);
  // An unknown state counts as not allowed, and the record is read only after a match.
  return recno != 0 && t.view(recno).logical("allowndsmt");
}

std::vector<std::string> stateNames(const tables::Table &vx_nstat) {
  std::vector<std::string> names;
  const int f = vx_nstat.fieldIndex("state");
  vx_nstat.scan([&](const tables::RecordView &r) {
    names.emplace_back(text::trimRight(r.raw(f)));
    return true;
  });
  // `unique` drops only neighbouring duplicates, so the names must be sorted first for each state
  // to appear once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string cnty2fips(const tables::Table &counties, std::string_view abrev, std::string_view county) {
  const int fa = counties.fieldIndex("abrev"), fc = counties.fieldIndex("county");
  std::string found;
  counties.scan([&](const tables::RecordView &r) {
    // Both tests are by prefix, so a county name cut short takes the first stored county of that
    // state that begins with it.
    if (!text::prefixEquals(r.raw(fa), abrev) || !text::prefixEquals(r.raw(fc), county)) return true;
    found = valueText(r, counties.fieldIndex("county_cd"));
    return false;
  });
  return found;
}

std::string LOSS_cause(const tables::Table &causes, std::string_view loss_code) {
  std::uint32_t recno = firstMatch(causes, "loss_code", loss_code);
  return recno == 0 ? std::string() : valueText(causes.view(recno), causes.fieldIndex("loss_cause"));
}

// Only types 1 and 2 can refuse a crop; any other number is allowed, even one that `DecodeInsType`
// calls "Unspecified".
bool CropAllowed(std::string_view w_a, int instype) {
  if (instype == 1) return false;                          // Not Insured
  if (instype == 2 && text::prefixEquals(w_a, "Y")) return false; // Catastrophic covers no written agreement
  return true;
}

std::string DecodeInsType(int instype) {
  switch (instype) {
  case 1: return "Not Insured";
  case 2: return "Catastrophic";
  case 3: return "Buy-Up by Share";
  case 4: return "Buy-Up by Plant Type";
  default: return "Unspecified";
  }
}

std::vector<CropTypeRow> ga_croptype() {
  static const char *const rows[][2] = {
      {"AN", "Annuals"},
      {"BE", "Broadleaf Evergreen Trees"},
      {"BS", "Broadleaf Evergreen Shrubs"},
      {"CE", "Coniferous Evergreen Trees"},
      {"CS", "Coniferous Evergreen Shrubs"},
      {"DS", "Deciduous Shrubs"},
      {"DT", "Deciduous Trees"},
      {"FN", "Fruit and Nut Trees"},
      {"FO", "Foliage"},
      {"GC", "Ground Cover and Vines"},
      {"HP", "Herbaceous Perennials"},
      {"PC", "Palms and Cycads"},
      {"RO", "Roses"},
      {"SF", "Small Fruits"},
  };
  std::vector<CropTypeRow> table;
  // The label carries code and name together, such as "AN - Annuals", padded to a common width;
  // the bare code is kept beside it.
  for (const auto &row : rows)
    table.push_back({text::pad(std::string(row[0]) + " - " + row[1], kCropTypeLabelWidth), row[0]});
  return table;
}

std::string crop_class(std::string_view ccode) {
  // A vocabulary of its own, spelling included, kept apart from the crop type table.
  static const char *const texts[][2] = {
      {"DT", "Deciduous Trees"},       {"BE", "Broadleaf Evergreen Trees"},  {"CE", "Coniferous Evergreeen Trees"},
      {"FN", "Fruit and Nut Trees"},   {"DS", "Deciduous Shrubs"},           {"BS", "Broadleaf Evergreen Shrubs"},
      {"CS", "Coniferous Evergreen Shrubs"}, {"SF", "Small Fruits"},         {"HP", "Herbaceous Perennials"},
      {"PC", "Palms and Cycads"},      {"RO", "Roses"},                      {"GC", "Ground Cover and Vines"},
      {"AN", "Annuals"},               {"FO", "Foliage"},
  };
  // The code must match exactly; an unknown one such as "XX" still gives readable text, "Code XX".
  for (const auto &t : texts)
    if (ccode == t[0]) return t[1];
  return "Code " + std::string(ccode);
}

std::string commonn(tables::Table &common, std::int64_t serial) {
  tables::Cursor cursor(common, "serial");
  if (!cursor.seek(text::key8(serial))) return {};
  return std::string(text::trim(cursor.view().raw(common.fieldIndex("name"))));
}

std::string bcom_name(tables::Table &botnical, std::int64_t serial, std::string_view field) {
  // The botanical record is tried only when no commercial one exists. A commercial record whose
  // field is blank returns that blank.
  if (auto commercial = nameOfKind(botnical, "C", serial, field)) return *commercial;
  return nameOfKind(botnical, "B", serial, field).value_or("");
}

std::string botonly_name(tables::Table &botnical, std::int64_t serial, std::string_view field) {
  return nameOfKind(botnical, "B", serial, field).value_or("");
}

std::string invonly_name(tables::Table &botnical, std::int64_t serial, std::string_view field) {
  return nameOfKind(botnical, "I", serial, field).value_or("");
}

std::string dbf_seek(tables::Table &table, std::string_view order, std::string_view key, std::string_view field) {
  const int f = table.fieldIndex(field);
  // The field is resolved once here, and the overload that takes a reader does the seek.
  return dbf_seek(table, order, key, [f](const tables::RecordView &r) { return r.str(f); });
}

std::optional<std::string> date_ver(std::string_view text, Ui &ui) {
  std::string year(yearPart(text));
  // Two digits are split at 50: "24" becomes 2024 and "75" becomes 1975. One or three digits are
  // not completed, so the date then fails the length test in `wellFormedDate`.
  if (year.size() == 2 && digits(year))
    year = std::to_string((number(year) < 50 ? 2000 : 1900) + number(year));
  else if (year.empty())
    year = "    ";
  // The first six characters, month and day with their slashes, are kept as typed, and the
  // completed year replaces the rest.
  std::string typed = std::string(text.substr(0, 6)) + year;

  static const std::string blankDate = "  /  /    ";
  // A date left blank is a valid answer and comes back in its blank form; `nullopt` is kept for a
  // date that was refused with a notice.
  if (tables::text::trim(typed).empty() || typed == blankDate) return blankDate;
  if (wellFormedDate(typed)) return typed;
  ui.notice("Invalid Date -" + typed, 15);
  return std::nullopt;
}

std::string year_ver(std::string_view text) {
  std::string_view year = yearPart(text);
  // An empty year or one of four characters returns the text just as it came, without checking for
  // digits.
  if (year.empty() || year.size() > 3) return std::string(text);
  int value = 0;
  for (char c : year) {
    // Reading stops at the first character that is not a digit, so "9x" counts as 9 and gives
    // 2009.
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + (c - '0');
  }
  // There is no split by century here, unlike in `date_ver`: "24" gives 2024, but "99" gives 2099.
  return std::to_string(2000 + value);
}

} // namespace core::shell
