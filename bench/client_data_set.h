#pragma once

#include "core/store/client_tables.h"

#include <filesystem>
#include <string>
#include <unistd.h>

// A client data folder of 5,000 claims and 100,000 line items with a tenth of every table deleted
// (or `lines` line items and the other tables in proportion), and a catalog folder with its county
// table, made once under the temporary folder.
struct ClientDataSet {
  std::string root;
  std::string master = root + "master/";
  explicit ClientDataSet(const std::string &name, int lines = 100000)
      : root((std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + "_" + std::to_string(lines)))
                 .string() + "/") {
    std::filesystem::create_directories(root + "catalog");
    tables::Table::create(root + "catalog/counties.dbf", {{"state", 'C', 2, 0}, {"county", 'C', 19, 0}});
    core::store::createClientTables(master);
    fill("client", lines / 100);
    fill("ap_listc", lines / 20);
    fill("ap_lists", lines / 5);
    fill("ap_listn", lines / 200);
    fill("ap_listm", lines);
  }
  ~ClientDataSet() { std::filesystem::remove_all(root); }
  void fill(const char *name, int rows) {
    auto t = core::store::openClientTable(master, name);
    for (int k = 1; k <= rows; ++k) {
      tables::Record r = t->blank();
      for (const tables::Field &f : t->fields()) {
        if (f.type == 'N' && f.length >= 4) r.setNum(f.name, f.decimals ? k % 100 : f.length < 8 ? k % 9999 : k);
        else if (f.type == 'C' && f.length > 5) r.set(f.name, "row " + std::to_string(k));
        else if (f.type == 'M' && k % 4 == 0) r.setMemo(f.name, "Remarks on claim " + std::to_string(k));
      }
      std::uint32_t recno = t->append(r);
      if (k % 10 == 0) t->remove(recno);
    }
  }
};
