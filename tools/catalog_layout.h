#pragma once

#include "tables/table.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The catalog's twelve tables as the sample catalog builder and the large-catalog generator write
// them: file names in the catalog folder and fields in stored order. Both tools take the layout from
// here, so a generated catalog has exactly the structure of the bundled one.
namespace tools::catalog {

struct TableLayout {
  std::string name; // the table's name; its text source is <name>.csv
  std::string file; // file name in the catalog folder
  std::vector<tables::FieldDef> fields;

  int field(std::string_view fieldName) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].name == fieldName) return int(i);
    throw std::logic_error("table " + name + " has no field " + std::string(fieldName));
  }
};

// Widths: names fit the 55 characters claims keep; zones are a range of two 3-character zones.
inline const std::vector<TableLayout> &layouts() {
  using F = tables::FieldDef;
  static const std::vector<TableLayout> all = {
      {"botnical", "Botnical.dbf",
       {F{"serial", 'N', 8}, F{"type", 'C', 1}, F{"name", 'C', 55}, F{"genus", 'C', 20}, F{"species", 'C', 25},
        F{"subspecies", 'C', 20}, F{"variety", 'C', 20}, F{"cultivar", 'C', 35}, F{"patno", 'C', 10},
        F{"crbrid", 'L'}, F{"hybrid", 'L'}}},
      {"common", "common.dbf", {F{"serial", 'N', 8}, F{"name", 'C', 40}, F{"pref", 'N', 2}}},
      {"keyword", "keyword.dbf", {F{"serial", 'N', 8}, F{"name", 'C', 25}, F{"type", 'C', 1}}},
      {"rsozone", "rsozone.dbf",
       {F{"rso", 'C', 2}, F{"serial", 'N', 8}, F{"ccode", 'C', 2}, F{"store_code", 'C', 3}, F{"cont_req", 'C', 7},
        F{"cont_nreq", 'C', 7}, F{"grnd_req", 'C', 7}, F{"grnd_nreq", 'C', 7}}},
      {"counties", "counties.dbf", {F{"abrev", 'C', 2}, F{"county", 'C', 19}, F{"county_cd", 'N', 3}, F{"zone", 'C', 3}}},
      {"vx_cropp", "vx_cropp.dbf",
       {F{"ccode", 'C', 2}, F{"sizetype", 'C', 1}, F{"position", 'C', 4}, F{"size", 'C', 11}, F{"price", 'N', 8, 2}}},
      {"vx_pricf", "vx_pricf.dbf",
       {F{"serial", 'N', 8}, F{"ccode", 'C', 2}, F{"cont_fact", 'N', 6, 3}, F{"cali_fact", 'N', 6, 3},
        F{"high_fact", 'N', 6, 3}}},
      {"vx_nstat", "vx_nstat.dbf",
       {F{"state", 'C', 20}, F{"abrev", 'C', 2}, F{"state_no", 'N', 2}, F{"rso", 'C', 2}, F{"allowndsmt", 'L'}}},
      {"causes", "causes.dbf", {F{"loss_code", 'C', 2}, F{"loss_cause", 'C', 30}}},
      {"usdaclass", "usdaclass.dbf", {F{"usdaclass", 'C', 2}, F{"descr", 'C', 30}}},
      {"ap_stype", "ap_stype.dbf", {F{"ccode", 'C', 2}, F{"container", 'L'}, F{"caliper", 'L'}, F{"highwide", 'L'}}},
      {"sk", "sk.dbf", {F{"sk", 'C', 2}, F{"descr", 'C', 40}}},
  };
  return all;
}

inline const TableLayout &layout(std::string_view name) {
  for (const TableLayout &t : layouts())
    if (t.name == name) return t;
  throw std::logic_error("no catalog table " + std::string(name));
}

} // namespace tools::catalog
