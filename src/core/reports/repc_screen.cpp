/*
 * Runs the selection screen of the client report: it keeps the user's choices in one
 * RepcSelection, answers the view's questions about each control from it, and hands it to
 * repc_select when the report is generated. The view is expected to call enter and leave around a
 * control's focus, since the county list is refreshed on entering and a date reaches the selection
 * only on leaving. States and causes are read once at construction, counties again for each state.
 * The tables are held by reference and must outlive the screen.
 */
#include "core/reports/repc_screen.h"

#include "core/shell/lookups.h"
#include "tables/text.h"

#include <algorithm>
#include <array>

namespace core::reports {
namespace text = tables::text;
using C = RepcControl;

namespace {

struct ControlInfo {
  const char *name;
  const char *hint;
};

// Indexed by the value of RepcControl, so the entries must stand in the order of that enum. The
// array's size does not reveal two entries that are swapped.
constexpr std::array<ControlInfo, kRepcControlCount> kControls{{
    {"chkLimname", ""},
    {"txtBegname", "Enter the clients name."},
    {"txtEndname", "Enter the clients name."},
    {"chkLimpolicy", ""},
    {"txtBegpolicy", ""},
    {"txtEndpolicy", ""},
    {"chkLimstate", ""},
    {"cboSelestate", "Select the appropriate state."},
    {"chkLimcnty", ""},
    {"cboSelecnty", "Select the appropriate county"},
    {"chkLimcause", ""},
    {"cboSelecause", "Select primary cause of damage."},
    {"chkLimdate", ""},
    {"txtBegdate", ""},
    {"txtEnddate", ""},
    {"opgOrder4", ""},
    {"cmdGenerate", "Exit this screen."},
    {"cmdExit", "Exit this screen."},
}};

// Trailing blanks are ignored on both sides because selections are filled to 20 characters while
// the lists hold trimmed texts.
int indexIn(const std::vector<std::string> &list, std::string_view value) {
  const std::string_view v = text::trimRight(value);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (text::trimRight(list[i]) == v) return int(i);
  return -1;
}

// The date a box holds once `date_ver` has accepted it; blank for "  /  /    ".
tables::Date dateOf(const std::string &mdy) {
  if (mdy.size() < 10 || mdy.find_first_not_of(" /") == std::string::npos) return {};
  // For "03/15/2024" this gives 2024, 3 and 15, in the order year, month, day. std::stoi throws on
  // text without digits, so only a text that date_ver returned belongs here.
  return {std::stoi(mdy.substr(6, 4)), std::stoi(mdy.substr(0, 2)), std::stoi(mdy.substr(3, 2))};
}

// The switch behind a check box; null for any other control.
template <class Selection>
auto switchIn(Selection &s, RepcControl c) -> decltype(&s.limname) {
  // As a template it takes a const or a changeable selection, so checked gets a pointer to read
  // through and setChecked one to write through.
  switch (c) {
  case C::chkLimname: return &s.limname;
  case C::chkLimpolicy: return &s.limpolicy;
  case C::chkLimstate: return &s.limstate;
  case C::chkLimcnty: return &s.limcnty;
  case C::chkLimcause: return &s.limcause;
  case C::chkLimdate: return &s.limdate;
  default: return nullptr;
  }
}

} // namespace

const char *repcControlName(RepcControl c) { return kControls[std::size_t(c)].name; }

RepcScreen::RepcScreen(RepcContext context, Ui &ui) : ctx_(std::move(context)), ui_(ui) {
  states_ = shell::stateNames(ctx_.vx_nstat);
  const int fCause = ctx_.causes.fieldIndex("loss_cause");
  ctx_.causes.scan([&](const tables::RecordView &r) {
    causes_.emplace_back(text::trimRight(r.raw(fCause)));
    return true;
  });
  // std::unique drops only neighbouring duplicates, so the causes have to be sorted first.
  std::sort(causes_.begin(), causes_.end());
  causes_.erase(std::unique(causes_.begin(), causes_.end()), causes_.end());
}

bool RepcScreen::enabled(RepcControl c) const {
  switch (c) {
  case C::txtBegname:
  case C::txtEndname: return s_.limname;
  case C::txtBegpolicy:
  case C::txtEndpolicy: return s_.limpolicy;
  case C::cboSelestate:
  case C::chkLimcnty: return s_.limstate;
  // The county list needs both switches: turning the state off greys it although limcnty keeps its
  // value.
  case C::cboSelecnty: return s_.limstate && s_.limcnty;
  case C::cboSelecause: return s_.limcause;
  case C::txtBegdate:
  case C::txtEnddate: return s_.limdate;
  default: return true;
  }
}

bool RepcScreen::checked(RepcControl c) const {
  const bool *b = switchIn(s_, c);
  return b && *b;
}

std::string RepcScreen::hint(RepcControl c) const { return kControls[std::size_t(c)].hint; }

// The dates lead to the boxes' own strings, not to the selection, which holds parsed dates. Null
// means the control is no text box.
std::string *RepcScreen::textOf(RepcControl c) {
  switch (c) {
  case C::txtBegname: return &s_.begname;
  case C::txtEndname: return &s_.endname;
  case C::txtBegpolicy: return &s_.begpolicy;
  case C::txtEndpolicy: return &s_.endpolicy;
  case C::txtBegdate: return &begdate_;
  case C::txtEnddate: return &enddate_;
  default: return nullptr;
  }
}

std::string RepcScreen::text(RepcControl c) const {
  switch (c) {
  case C::txtBegname: return std::string(text::trimRight(s_.begname));
  case C::txtEndname: return std::string(text::trimRight(s_.endname));
  case C::txtBegpolicy: return std::string(text::trimRight(s_.begpolicy));
  case C::txtEndpolicy: return std::string(text::trimRight(s_.endpolicy));
  case C::txtBegdate: return begdate_;
  case C::txtEnddate: return enddate_;
  default: return {};
  }
}

std::vector<std::string> RepcScreen::choices(RepcControl c) const {
  switch (c) {
  case C::cboSelestate: return states_;
  case C::cboSelecnty: return lc_cty_;
  case C::cboSelecause: return causes_;
  case C::opgOrder4: return {"Policy", "Client"};
  default: return {};
  }
}

int RepcScreen::chosen(RepcControl c) const {
  switch (c) {
  case C::cboSelestate: return text::trim(s_.selestate).empty() ? -1 : indexIn(states_, s_.selestate);
  // Unlike a state or cause, a blank county is a real entry: the list starts with one, so a blank
  // selection gives 0, not -1.
  case C::cboSelecnty: return indexIn(lc_cty_, s_.selecnty);
  case C::cboSelecause: return text::trim(s_.selecause).empty() ? -1 : indexIn(causes_, s_.selecause);
  case C::opgOrder4: return s_.order - 1;
  default: return -1;
  }
}

bool RepcScreen::enter(RepcControl c) {
  if (c != C::cboSelecnty) return true;
  if (text::trim(s_.selestate).empty()) {
    ui_.alert(kSelectStateFirst);
    return false;
  }
  // Read again on each entry, so the list fits the state chosen at that moment.
  lc_cty_ = repc_cty(s_.loc_state);
  return true;
}

void RepcScreen::setText(RepcControl c, std::string_view typed) {
  std::string *t = textOf(c);
  if (!t) return;
  // A date box starts empty and has no width to go by, so its text is kept as typed. For the
  // others the present length serves as the width, at first 55 for a name and 14 for a policy.
  if (c == C::txtBegdate || c == C::txtEnddate) *t = std::string(typed);
  else *t = text::entry(typed, t->size());
}

bool RepcScreen::leave(RepcControl c) {
  if (c != C::txtBegdate && c != C::txtEnddate) return true;
  std::string &typed = *textOf(c);
  const auto date = shell::date_ver(typed, ui_);
  // A refused date leaves the selection's earlier date in place; an accepted one replaces both the
  // box's text and the parsed date.
  if (!date) return false;
  typed = *date;
  (c == C::txtBegdate ? s_.begdate : s_.enddate) = dateOf(*date);
  return true;
}

void RepcScreen::setChecked(RepcControl c, bool on) {
  if (bool *b = switchIn(s_, c)) *b = on; // the view redraws the enabling from enabled(): `repc_show`
}

void RepcScreen::choose(RepcControl c, int index) {
  const auto list = choices(c);
  // A control without a list gets an empty one from choices, so it ends here whatever the index.
  if (index < 0 || std::size_t(index) >= list.size()) return;
  const std::string &entry = list[std::size_t(index)];
  switch (c) {
  case C::cboSelestate: {
    // Must be compared before selestate is overwritten. Only a real change clears the county,
    // which belongs to the former state; picking the same state again keeps it.
    const bool changed = text::trimRight(s_.selestate) != text::trimRight(entry);
    s_.selestate = text::pad(entry, 20);
    s_.loc_state = text::pad(shell::state2ab(ctx_.vx_nstat, text::trimRight(entry)), 2);
    if (changed) {
      s_.selecnty = std::string(20, ' ');
      lc_cty_ = repc_cty(s_.loc_state);
    }
    break;
  }
  case C::cboSelecnty: s_.selecnty = text::pad(entry, 20); break;
  case C::cboSelecause:
    s_.selecause = text::pad(entry, 20);
    // The code is stored along with the text so the two stay in step; a cause that is not found
    // gives two blanks.
    s_.loss_code = text::pad(repc_ccause(entry), 2);
    break;
  // The list counts from 0 and order from 1, so "Client" at index 1 is stored as 2; chosen
  // subtracts the 1 again.
  case C::opgOrder4: s_.order = index + 1; break;
  default: break;
  }
}

void RepcScreen::press(RepcControl c) {
  if (c == C::cmdGenerate) repc_get();
  else if (c == C::cmdExit) closed_ = true;
}

void RepcScreen::repc_get() {
  try {
    // Declared outside the inner block so that the rows outlive the progress object, which is gone
    // before a message or the report comes up.
    std::vector<RepcEntry> rows;
    {
      // Reading is one pass over the claims: its counts, without a Cancel (the layout offers one).
      ProgressScope progress(ui_);
      rows = repc_select(ctx_.client, ctx_.ap_listc, s_, [&](std::size_t read, std::size_t total) {
        progress.show(std::string("Preparing ") + kClientReportTitle + ";;Claims read: " + std::to_string(read) + " of " +
                          std::to_string(total),
                      false);
      });
    }
    if (rows.empty()) {
      ui_.alert(kNoMatch);
      return;
    }
    // The rows are handed over for the report to keep, and the screen stays open. A TableError
    // thrown while the report runs is also shown by the handler below.
    ctx_.reporti(std::move(rows), criteria(s_));
  } catch (const tables::TableError &e) {
    ui_.alert(e.what());
  }
}

std::vector<std::string> RepcScreen::repc_cty(std::string_view stateAbbreviation) const {
  std::vector<std::string> names;
  const std::string_view state = text::trim(stateAbbreviation);
  const int fAbrev = ctx_.counties.fieldIndex("abrev"), fCounty = ctx_.counties.fieldIndex("county");
  ctx_.counties.scan([&](const tables::RecordView &r) {
    // Without the test for a blank state, counties with a blank abbreviation would match it. As it
    // is, a blank state yields just the blank entry.
    if (!state.empty() && text::upper(text::trim(r.raw(fAbrev))) == text::upper(state))
      names.emplace_back(text::trimRight(r.raw(fCounty)));
    return true;
  });
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // Put in after sorting and removing duplicates, so the blank entry stands first for every state.
  names.insert(names.begin(), std::string(6, ' '));
  return names;
}

std::string RepcScreen::repc_ccause(std::string_view cause) const {
  const int fCode = ctx_.causes.fieldIndex("loss_code"), fCause = ctx_.causes.fieldIndex("loss_cause");
  std::string code;
  ctx_.causes.scan([&](const tables::RecordView &r) {
    // Returning true moves on; the first record with this cause supplies the code and ends the
    // scan.
    if (text::trimRight(r.raw(fCause)) != text::trimRight(cause)) return true;
    code = std::string(text::trimRight(r.raw(fCode)));
    return false;
  });
  return code;
}

void ap_repci(RepcContext context, Ui &ui, const std::function<void(RepcScreen &)> &show) {
  // The screen lives only for this call, so show must not return before the user is done with it,
  // nor keep the reference.
  RepcScreen screen(std::move(context), ui);
  show(screen);
}

} // namespace core::reports
