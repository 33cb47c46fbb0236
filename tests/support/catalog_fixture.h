#pragma once

#include "support/temp_dir.h"
#include "tables/table.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

using TempFolder = TempDir;

struct BotnicalRow {
  std::int64_t serial = 0;
  std::string type{}; // "B", "C" or "I"
  std::string name{};
  std::string genus{};
  std::string species{};
  std::string subspecies{};
  std::string variety{};
  std::string cultivar{};
  std::string patno{};
  bool crbrid = false;
  bool hybrid = false;
};

struct CroppRow {
  std::string ccode, sizetype, position, size, price;
};

struct PricfRow {
  std::int64_t serial;
  std::string ccode, cont_fact, cali_fact, high_fact;
};

// Small catalog tables written into `folder` and opened read-only, as the program opens the catalog.
std::unique_ptr<tables::Table> makeBotnical(const TempFolder &folder, const std::vector<BotnicalRow> &rows);
std::unique_ptr<tables::Table> makeCropp(const TempFolder &folder, const std::vector<CroppRow> &rows);
std::unique_ptr<tables::Table> makePricf(const TempFolder &folder, const std::vector<PricfRow> &rows);

} // namespace testing_support
