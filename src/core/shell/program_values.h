#pragma once

#include "core/shell/lookups.h"
#include "core/shell/region_table.h"

#include <string>
#include <vector>

namespace core::shell {

// The region name tables of the current office and the office they were built for.
struct RegionNames {
  bool open = false;
  std::string rso;
  RegionTable rso_bot;
  RegionTable rso_com;

  void clear() { *this = RegionNames{}; }
};

// The program-wide values that are plain values, under their own names: folders, the current office
// and state, the lookup's options, the region name tables. The program's Globals hold them with the
// open catalog; a screen that needs no more is given these. Folder values end in "/".
struct ProgramValues {
  std::string g_data1;    // catalog folder
  std::string g_data2;    // client data folder
  std::string g_home;     // program folder: settings, printer calibration
  std::string g_temp;     // temporary tables; the program folder
  std::string g_rso;      // current regional office
  std::string g_state;    // its state name, as `vx_nstat` holds it
  std::string g_state_ab; // its abbreviation
  std::string g_state_no; // its FIPS number, as `vx_nstat` holds it
  bool g_incbot = true;   // the lookup includes names of kind B
  bool g_inccom = true;   // ... of kind C
  bool g_incinv = false;  // ... of kind I
  bool g_botanic = true;  // the lookup's default search: botanical (true) or common
  std::vector<CropTypeRow> ga_croptype = core::shell::ga_croptype();
  std::vector<std::string> gakeyword{std::string()}; // keyword choice list of the current region
  std::string g_backups;  // where the client data's backups go; empty: beside the per-user data
  int g_keep = 10;        // how many backups are kept
  bool helpOn = false;    // the help pages were found in the catalog folder
  std::string printer; // the current printer's name as its `PADFACT` record holds it
  // The printer Printer Setup chose: every report after it goes there until the program ends.
  std::string lcprinter;
  RegionNames region;  // `rso_bot`, `rso_com`
};

} // namespace core::shell
