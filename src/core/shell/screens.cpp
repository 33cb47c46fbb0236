/*
 * Keeps the open screens in a vector whose back is the top one; `changed` runs once the vector is
 * up to date, and a pop on an empty stack does not call it.
 */
#include "core/shell/screens.h"

#include <algorithm>

namespace core::shell {

void ScreenStack::push(Screen screen) {
  screens_.push_back(std::move(screen));
  if (changed) changed();
}

void ScreenStack::pop() {
  if (screens_.empty()) return;
  screens_.pop_back();
  if (changed) changed();
}

bool ScreenStack::exists(std::string_view name) const {
  return std::any_of(screens_.begin(), screens_.end(), [&](const Screen &s) { return s.name == name; });
}

bool ScreenStack::onTop(std::string_view name) const { return !screens_.empty() && screens_.back().name == name; }

} // namespace core::shell
