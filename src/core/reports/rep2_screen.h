#pragma once

#include "core/reports/worksheet_report.h"
#include "core/shell/ui.h"
#include "core/worksheet/working_tables.h"

#include <functional>
#include <string>
#include <vector>

namespace tables {
class Table;
}

// `AP_REP2`, the partial worksheet's "Report Selection Screen": which of the open claim's lines to
// print, as often as wanted until Exit.
namespace core::reports {

inline constexpr const char *kRep2Title = "Report Selection Screen";
inline constexpr const char *kRep2ExitHint = "Exit this screen.";

// `la_causes`: each crop type code of `usdaclass` in ascending order, a blank and its description.
std::vector<std::string> la_causes(const tables::Table &usdaclass);

class Rep2Screen {
public:
  Rep2Screen(const worksheet::WorkingTables &w, std::int64_t client, std::vector<std::string> causes, Ui &ui,
             WorksheetReporti reporti);

  Rep2Selection &selection() { return s_; }
  const Rep2Selection &selection() const { return s_; }
  const std::vector<std::string> &causes() const { return causes_; }
  // `cboThisccode` is enabled only while "Selected Plant Type" is chosen.
  bool cropTypeListEnabled() const { return s_.lb_ptopt == 2; }

  void setPlantType(int option) { s_.lb_ptopt = option; rep2_show(); }
  void chooseCropType(int index); // -1: none
  int chosenCropType() const;
  // `rep2_show`: leaving "Selected Plant Type" keeps the entry chosen, as the list only greys.
  void rep2_show() {}

  // `rep2_sele`: builds the selection and prints it, or says that nothing matches.
  void rep2_sele();
  void exit() { closed_ = true; }
  bool closed() const { return closed_; }

private:
  const worksheet::WorkingTables &w_;
  std::int64_t client_;
  std::vector<std::string> causes_;
  Ui &ui_;
  WorksheetReporti reporti_;
  Rep2Selection s_;
  bool closed_ = false;
};

// `ap_rep2`: the selection screen until the user leaves it; `show` runs the view modally.
void ap_rep2(const worksheet::WorkingTables &w, std::int64_t client, const tables::Table &usdaclass, Ui &ui,
             WorksheetReporti reporti, const std::function<void(Rep2Screen &)> &show);

} // namespace core::reports
