/*
 * Writes the plant catalog that the shell tests start from and plays the user at the state
 * selection. Constructing an Installation fills its catalog folder, so a test has tables to open
 * or damage right away. The expected lists in the tests follow from these rows, so a change here
 * has to be carried over to them.
 */
#include "shell_fixture.h"

#include "core/shell/files.h"
#include "support/table_rows.h"
#include "tables/table.h"

#include <filesystem>

namespace shell_testing {

using tables::FieldDef;

using Writer = testing_support::TableRows;

// The folder must end in "/", because the file names are simply appended to it. Row values are
// given as text in the order of the fields.
void writeCatalog(const std::string &folder) {
  std::filesystem::create_directories(folder);
  Writer(folder + "Botnical.dbf", {{"serial", 'N', 8}, {"type", 'C', 1}, {"name", 'C', 60}})
      .row({"1", "B", "Acer rubrum"})
      .row({"1", "C", "Acer rubrum 'Red Sunset'"})
      .row({"2", "I", "Ilex crenata nana"})
      .row({"2", "B", "Ilex crenata"})
      .row({"3", "I", "Juniperus invalida"})
      .row({"4", "B", "abelia grandiflora"})
      .row({"5", "B", "Thuja plicata"});
  Writer(folder + "common.dbf", {{"serial", 'N', 8}, {"name", 'C', 40}, {"pref", 'N', 2}})
      .row({"1", "Red Maple", "1"})
      .row({"2", "Japanese Holly", "1"})
      .row({"2", "Box-leaved Holly", "2"})
      .row({"3", "No Common Name", "1"})
      .row({"4", "Glossy Abelia", "1"})
      .row({"5", "Western Red Cedar", "1"});
  // Hedge stands under two plants to give a duplicate, and plant 3 has a keyword of its own that
  // must not show up for R1.
  Writer(folder + "keyword.dbf", {{"serial", 'N', 8}, {"name", 'C', 20}, {"type", 'C', 1}})
      .row({"1", "Shade", ""})
      .row({"2", "Hedge", ""})
      .row({"4", "Hedge", ""})
      .row({"4", "Flowering", ""})
      .row({"3", "Invalid only", ""})
      .row({"5", "Conifer", ""});
  // Ties plants to offices. Plant 1 is in both R1 and R2, and the rows of R1 do not follow serial
  // order.
  Writer(folder + "RSOZONE.DBF", {{"rso", 'C', 2}, {"serial", 'N', 8}, {"ccode", 'C', 2}, {"store_code", 'C', 3},
                                  {"cont_req", 'C', 7}, {"cont_nreq", 'C', 7}, {"grnd_req", 'C', 7}, {"grnd_nreq", 'C', 7}})
      .row({"R1", "4", "DS", "A1", "07A", "08A-11B", "06A", ""})
      .row({"R1", "1", "DT", "A1", "", "", "", ""})
      .row({"R1", "2", "BS", "B2", "", "", "", ""})
      .row({"R1", "3", "CS", "XX", "", "", "", ""})
      .row({"R2", "5", "CE", "A1", "", "", "", ""})
      .row({"R2", "1", "DT", "A1", "", "", "", ""});
  Writer(folder + "counties.dbf", {{"abrev", 'C', 2}, {"county", 'C', 19}, {"county_cd", 'N', 3}, {"zone", 'C', 3}})
      .row({"FL", "Alachua", "1", "08B"})
      .row({"GA", "Appling", "1", "08A"});
  Writer(folder + "vx_cropp.dbf", {{"ccode", 'C', 2}, {"sizetype", 'C', 1}, {"position", 'C', 4}, {"size", 'C', 11},
                                   {"price", 'N', 8, 2}})
      .row({"DT", "C", "1A01", "1 Gal", "4.50"});
  Writer(folder + "vx_pricf.dbf", {{"serial", 'N', 8}, {"ccode", 'C', 2}, {"cont_fact", 'N', 7, 3},
                                   {"cali_fact", 'N', 7, 3}, {"high_fact", 'N', 7, 3}})
      .row({"1", "DT", "1.000", "1.000", "1.000"});
  // Florida and Georgia share R1; R3 of Nevada has no row in RSOZONE.DBF, which makes it the empty
  // office.
  Writer(folder + "vx_nstat.dbf", {{"state", 'C', 20}, {"abrev", 'C', 2}, {"state_no", 'N', 2}, {"rso", 'C', 2},
                                   {"allowndsmt", 'L', 1}})
      .row({"Oregon", "OR", "41", "R2", "T"})
      .row({"Florida", "FL", "12", "R1", "T"})
      .row({"Georgia", "GA", "13", "R1", "F"})
      .row({"Nevada", "NV", "32", "R3", "F"});
  Writer(folder + "causes.dbf", {{"loss_code", 'C', 2}, {"loss_cause", 'C', 30}}).row({"01", "Freeze"}).row({"02", "Hurricane"});
}

void FakeViews::showStateSelection(core::shell::VxRso &screen) {
  shown.push_back("VX_RSO");
  // Noted before the answer is given, so it is the choice the screen opened with.
  offered.push_back(screen.lc_state());
  std::string answer;
  // Each call uses up one answer. When none are left the answer stays empty, which cancels just as
  // a scripted "" does.
  if (!chooseStates.empty()) {
    answer = chooseStates.front();
    chooseStates.erase(chooseStates.begin());
  }
  if (answer.empty())
    screen.cancel();
  else
    screen.choose(answer);
}

// The folder members are set before this body runs. The home and client folders are not made here,
// so tests that need them early create them.
Installation::Installation() { writeCatalog(catalog); }

} // namespace shell_testing
