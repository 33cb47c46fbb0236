/*
 * Holds the choices of the partial worksheet's selection screen and turns them into a report on
 * request. ap_rep2 reads the crop type list once, builds the screen for the length of the call to
 * show, and the view then drives it. Running the report leaves the screen open, so the user can
 * choose again.
 */
#include "core/reports/rep2_screen.h"

#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>

namespace core::reports {

namespace text = tables::text;

std::vector<std::string> la_causes(const tables::Table &usdaclass) {
  std::vector<std::string> entries;
  const int fCode = usdaclass.fieldIndex("usdaclass"), fDescr = usdaclass.fieldIndex("descr");
  usdaclass.scan([&](const tables::RecordView &r) {
    entries.push_back(std::string(r.raw(fCode)) + " " + std::string(text::trimRight(r.raw(fDescr))));
    return true;
  });
  // Only the two leading characters are compared; the stable sort keeps entries with equal codes
  // in table order.
  std::stable_sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) { return a.substr(0, 2) < b.substr(0, 2); });
  return entries;
}

Rep2Screen::Rep2Screen(const worksheet::WorkingTables &w, std::int64_t client, std::vector<std::string> causes, Ui &ui,
                       WorksheetReporti reporti)
    : w_(w), client_(client), causes_(std::move(causes)), ui_(ui), reporti_(std::move(reporti)) {}

void Rep2Screen::chooseCropType(int index) {
  // The entry's text is kept, not its index; an index outside the list, such as -1, clears the
  // choice.
  s_.thisccode = index >= 0 && std::size_t(index) < causes_.size() ? causes_[std::size_t(index)] : std::string();
}

int Rep2Screen::chosenCropType() const {
  const auto it = std::find(causes_.begin(), causes_.end(), s_.thisccode);
  return it == causes_.end() ? -1 : int(it - causes_.begin());
}

void Rep2Screen::rep2_sele() {
  std::vector<R1Row> rows = rep2_rows(w_, client_, s_);
  if (rows.empty()) {
    ui_.alert(kNoPlantsMatch);
    return;
  }
  // Braced values are evaluated from left to right, so any_w_a still sees the rows before the last
  // one moves them away.
  WorksheetReport report{"ap_repPartial", kPartialTitle, s_.lb_cropopt == 1 ? "C" : "F", criteria(s_), any_w_a(rows), 0,
                         std::move(rows)};
  reporti_(std::move(report));
}

void ap_rep2(const worksheet::WorkingTables &w, std::int64_t client, const tables::Table &usdaclass, Ui &ui,
             WorksheetReporti reporti, const std::function<void(Rep2Screen &)> &show) {
  Rep2Screen screen(w, client, la_causes(usdaclass), ui, std::move(reporti));
  show(screen);
}

} // namespace core::reports
