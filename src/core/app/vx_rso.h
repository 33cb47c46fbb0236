#pragma once

#include "core/app/globals.h"
#include "core/shell/ui.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core::shell {

// `VX_RSO`, the state selection: offers every state of `vx_nstat` and makes the chosen one current.
class VxRso {
public:
  VxRso(Globals &g, Ui &ui);

  const std::vector<std::string> &la_state() const { return la_state_; }
  // The initial choice: the current state.
  const std::string &lc_state() const { return lc_state_; }

  // Makes the state of that name current (`rso_scope`) and closes the screen.
  void choose(const std::string &state);
  // Leaves without a state; the current region stays as it was.
  void cancel() { closed_ = true; }

  bool closed() const { return closed_; }
  bool chosen() const { return chosen_; }

  static constexpr const char *stateHint = "Choose the state where the plants are grown.";
  static constexpr const char *okHint = "Make the chosen state the current state.";
  static constexpr const char *cancelHint = "Exit this screen.";

private:
  Globals &g_;
  Ui &ui_;
  std::unique_ptr<tables::Table> rso_state_; // the screen's own view of `vx_nstat`
  std::vector<std::string> la_state_;
  std::string lc_state_;
  bool closed_ = false;
  bool chosen_ = false;
};

// `vx_rsoi`: runs the state selection under the help topic "Growing State" and tells whether a
// state was chosen.
bool vx_rsoi(Globals &g, Ui &ui, const std::function<void(VxRso &)> &showModal);

} // namespace core::shell
