/*
 * Runs the modal state selection and passes the chosen state's abbreviation on to `rso_scope`.
 */
#include "core/app/vx_rso.h"

#include "core/shell/lookups.h"
#include "core/app/region.h"

namespace core::shell {

VxRso::VxRso(Globals &g, Ui &ui)
    : g_(g), ui_(ui), rso_state_(g.catalog->openReference("vx_nstat")), la_state_(stateNames(*rso_state_)),
      lc_state_(g.g_state) {}

void VxRso::choose(const std::string &state) {
  // Comes before the flags: if this throws, the screen stays open with nothing chosen.
  rso_scope(g_, ui_, state2ab(*rso_state_, state));
  chosen_ = true;
  closed_ = true;
}

bool vx_rsoi(Globals &g, Ui &ui, const std::function<void(VxRso &)> &showModal) {
  bool chosen = false;
  {
    // Declared before the screen, so the topic outlives it.
    HelpTopicScope topic(ui, "Growing State");
    VxRso screen(g, ui);
    showModal(screen);
    chosen = screen.chosen();
  }
  ui.status(" ");
  return chosen;
}

} // namespace core::shell
