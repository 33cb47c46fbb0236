#pragma once

#include "tables/table.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// Writes a small fixture table row by row: values in field order, as text; a field of type N takes
// the text as a number, L takes "T" or "F".
struct TableRows {
  std::unique_ptr<tables::Table> table;
  TableRows(const std::string &path, const std::vector<tables::FieldDef> &fields)
      : table(tables::Table::create(path, fields)) {}
  TableRows &row(const std::vector<std::string> &values) {
    tables::Record r = table->blank();
    for (std::size_t i = 0; i < values.size(); ++i) {
      const tables::Field &f = table->fields()[i];
      if (f.type == 'N') r.setNum(int(i), tables::Decimal::parse(values[i]).value());
      else if (f.type == 'L') r.setLogical(int(i), values[i] == "T");
      else r.set(int(i), values[i]);
    }
    table->append(r);
    return *this;
  }
};

} // namespace testing_support
