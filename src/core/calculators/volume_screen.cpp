/*
 * Checks and keeps the measurements of a calculator screen, and derives the displayed results from
 * a volume. Typed text goes through setText to set, which stores the value or refuses it. A volume
 * given to show becomes gallons, and the gallons choose the container class. Focus changes put a
 * hint in the status line, and the first one that qualifies runs the menu hook.
 */
#include "core/calculators/volume_screen.h"

#include "core/calculators/container_volume.h"

#include <utility>

namespace core::calculators {

using tables::Decimal;

// values_ is sized from the member hints_, already filled because it is declared first; the
// parameter has been moved from.
VolumeScreen::VolumeScreen(Ui &ui, std::vector<const char *> hints, int menuField)
    : ui_(ui), hints_(std::move(hints)), values_(hints_.size()), menuField_(menuField) {}

const char *VolumeScreen::hint(Button button) {
  return button == Button::sizeDefinitions ? "See help on Eligible Container Sizes" : "Exit this screen.";
}

bool VolumeScreen::set(int field, const Decimal &value) {
  // The rounding test refuses a third decimal: 12.25 passes, 12.255 does not. The largest value
  // accepted is 9999.99.
  if (value.isNegative() || value >= Decimal(10000) || value.round(2) != value) return false;
  values_.at(field) = value;
  return true;
}

bool VolumeScreen::setText(int field, std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text == ".") return set(field, Decimal());
  auto value = Decimal::parse(text);
  return value && set(field, *value);
}

void VolumeScreen::enter(int field) {
  ui_.status(hint(field));
  if (menuField_ < 0 || field == menuField_) firstFocus();
}

void VolumeScreen::enter(Button button) {
  ui_.status(hint(button));
  if (menuField_ < 0) firstFocus();
}

void VolumeScreen::firstFocus() {
  if (menuInstalled_) return;
  // Set before the hook runs, so a hook that causes another focus event does not start itself
  // again.
  menuInstalled_ = true;
  if (onFirstFocus) onFirstFocus();
}

void VolumeScreen::press(Button button) {
  switch (button) {
  case Button::sizeDefinitions: {
    HelpTopicScope topic(ui_, "Eligible Container Sizes");
    ui_.showHelp(ui_.helpTopic());
    break;
  }
  case Button::exit:
    closed_ = true;
    break;
  }
}

void VolumeScreen::show(std::int64_t cubicInches) {
  volume_ = cubicInches;
  container_ = gallons(cubicInches);
  contClass_ = cont_class(container_);
}

} // namespace core::calculators
