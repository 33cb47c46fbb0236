#pragma once

#include "tables/table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tables {

// Writes a whole new table in one sequential pass through a buffer, for tables made in bulk (a
// generated catalog of millions of records), where Table::append's system calls per record would
// dominate. The file is the one Table::create followed by appends would leave: the same header, the
// records, the end mark. It is built beside its path and renamed over it by finish(), so nobody
// ever opens it half-written; a writer destroyed without finish() leaves no trace. Memo fields are
// not supported.
class TableWriter {
public:
  TableWriter(const std::string &path, const std::vector<FieldDef> &fields, std::uint8_t codePage = 0x03);
  ~TableWriter();
  TableWriter(const TableWriter &) = delete;
  TableWriter &operator=(const TableWriter &) = delete;

  // An empty record of this table, to fill and append.
  Record blank() const;

  void append(const Record &record);
  std::uint32_t count() const { return count_; }

  // Writes the record count into the header, syncs and puts the table in place.
  void finish();

private:
  void flush();

  std::string path_, building_;
  std::unique_ptr<Table> layout_; // the empty table as created: fields, header and record length
  int fd_ = -1;
  std::string buffer_;
  std::uint64_t written_ = 0; // bytes of records already in the file
  std::uint32_t count_ = 0;
};

} // namespace tables
