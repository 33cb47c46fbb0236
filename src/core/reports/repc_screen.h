#pragma once

#include "core/reports/client_report.h"
#include "core/shell/ui.h"
#include "tables/table.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `AP_REPC`, the selection screen of the client information report.
namespace core::reports {

enum class RepcControl {
  chkLimname, txtBegname, txtEndname,
  chkLimpolicy, txtBegpolicy, txtEndpolicy,
  chkLimstate, cboSelestate, chkLimcnty, cboSelecnty,
  chkLimcause, cboSelecause,
  chkLimdate, txtBegdate, txtEnddate,
  opgOrder4,
  cmdGenerate, cmdExit, // the two commands of `cmgChoice3`
};
inline constexpr int kRepcControlCount = int(RepcControl::cmdExit) + 1;

const char *repcControlName(RepcControl c);

inline constexpr const char *kRepcTitle = "Selection Criteria for Client Information Report";
inline constexpr const char *kClientReportTitle = "Client Information Report";
inline constexpr const char *kNoMatch = "No data matches the selected criteria!";
inline constexpr const char *kSelectStateFirst = "You must select a state first";

struct RepcContext {
  const tables::Table &client;
  const tables::Table &ap_listc;
  const tables::Table &vx_nstat;
  const tables::Table &counties;
  const tables::Table &causes;
  // The report runner over the report's rows (where they stand in `client` and `ap_listc`) and its
  // selection text (layout `ap_repc`). It is handed the rows to keep.
  std::function<void(std::vector<RepcEntry> rows, const std::string &criteria)> reporti;
};

class RepcScreen {
public:
  RepcScreen(RepcContext context, Ui &ui);

  bool enabled(RepcControl c) const;
  bool checked(RepcControl c) const;
  std::string hint(RepcControl c) const;
  // A box's text without its trailing blanks; dates as MM/DD/YYYY or blank.
  std::string text(RepcControl c) const;
  std::vector<std::string> choices(RepcControl c) const;
  int chosen(RepcControl c) const; // -1: none

  // False when the control refuses the focus (the county list before a state is chosen).
  bool enter(RepcControl c);
  // False when the value is refused and the focus must stay (an impossible date).
  bool leave(RepcControl c);
  void setText(RepcControl c, std::string_view typed);
  void setChecked(RepcControl c, bool on);
  void choose(RepcControl c, int index);
  void press(RepcControl c);

  const RepcSelection &selection() const { return s_; }
  bool closed() const { return closed_; }

  // `repc_get`: builds the report table and runs the report, or says that nothing matches.
  void repc_get();
  // `repc_cty`: the distinct counties of a state (by abbreviation), after one blank entry.
  std::vector<std::string> repc_cty(std::string_view stateAbbreviation) const;
  // `repc_ccause`: the code of a cause text.
  std::string repc_ccause(std::string_view cause) const;

private:
  std::string *textOf(RepcControl c);

  RepcContext ctx_;
  Ui &ui_;
  RepcSelection s_;
  std::vector<std::string> states_, causes_, lc_cty_{std::string(6, ' ')};
  std::string begdate_, enddate_; // the date boxes as typed
  bool closed_ = false;
};

// `ap_repci`: the selection screen until the user leaves it; `show` runs the view modally.
void ap_repci(RepcContext context, Ui &ui, const std::function<void(RepcScreen &)> &show);

} // namespace core::reports
