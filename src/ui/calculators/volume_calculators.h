#pragma once

#include "core/shell/ui.h"

#include <functional>

class QWidget;

namespace ui {

// The two entries of the Volume Calculator menu. Each shows its screen modally over `parent` and
// returns when it closes. `onFirstFocus` runs once, when the screen first takes the focus; the main
// menu passes its own installation there so that it stays usable over the modal screen.
void runPotCalculator(QWidget *parent, core::Ui &ui, std::function<void()> onFirstFocus = {});
void runRectCalculator(QWidget *parent, core::Ui &ui, std::function<void()> onFirstFocus = {});

} // namespace ui
