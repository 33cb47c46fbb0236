// How many of each office's plants the insurability rule admits in containers at the counties of
// the office's states: a quick reading of whether a catalog's zones and storage codes look real.
//
//   insurability_share CATALOG_FOLDER
//
// For every office it prints the plants eligible there, the counties of its states, the share of
// (plant, county) pairs insurable in containers, and the share of plants insurable in containers in
// at least one of those counties. Offices without counties show no shares.

#include "core/catalog/zones.h"
#include "tables/table.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Plant {
  std::string sk, cont_req, cont_nreq, grnd_req;
};

std::unique_ptr<tables::Table> open(const std::string &folder, const char *file) {
  return tables::Table::open((std::filesystem::path(folder) / file).string(), tables::OpenMode::ReadOnly);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: insurability_share CATALOG_FOLDER\n";
    return 2;
  }
  try {
    std::map<std::string, std::string> officeOf; // state abbreviation -> office
    open(argv[1], "vx_nstat.dbf")->scan([&](const tables::RecordView &r) {
      return officeOf[std::string(r.trimmed("abrev"))] = std::string(r.trimmed("rso")), true;
    });
    std::map<std::string, std::vector<std::string>> zonesOf; // office -> its counties' zones
    open(argv[1], "counties.dbf")->scan([&](const tables::RecordView &r) {
      auto office = officeOf.find(std::string(r.trimmed("abrev")));
      if (office != officeOf.end()) zonesOf[office->second].push_back(r.str("zone"));
      return true;
    });
    std::map<std::string, std::vector<Plant>> plantsOf; // office -> its plants
    open(argv[1], "rsozone.dbf")->scan([&](const tables::RecordView &r) {
      plantsOf[std::string(r.trimmed("rso"))].push_back(
          {r.str("store_code"), r.str("cont_req"), r.str("cont_nreq"), r.str("grnd_req")});
      return true;
    });

    std::printf("%-6s %7s %9s %12s %14s\n", "office", "plants", "counties", "pairs", "some county");
    for (const auto &[office, plants] : plantsOf) {
      const auto &zones = zonesOf[office];
      if (zones.empty()) {
        std::printf("%-6s %7zu %9s %12s %14s\n", office.c_str(), plants.size(), "0", "-", "-");
        continue;
      }
      std::size_t pairs = 0, somewhere = 0;
      for (const Plant &p : plants) {
        std::size_t here = 0;
        for (const std::string &zone : zones)
          here += core::catalog::insure("Container", zone, p.sk, p.cont_req, p.cont_nreq, p.grnd_req);
        pairs += here;
        somewhere += here > 0;
      }
      std::printf("%-6s %7zu %9zu %11.1f%% %13.1f%%\n", office.c_str(), plants.size(), zones.size(),
                  100.0 * double(pairs) / double(plants.size() * zones.size()),
                  100.0 * double(somewhere) / double(plants.size()));
    }
  } catch (const std::exception &e) {
    std::cerr << "insurability_share: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
