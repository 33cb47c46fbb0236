/*
 * Works out the volume of a four-sided container from all five of its dimensions whenever a box is
 * left, whichever box it was, and runs that screen modally.
 */
#include "core/calculators/vx_rect.h"

#include "core/calculators/container_volume.h"

#include <utility>

namespace core::calculators {

using tables::Decimal;

VxRect::VxRect(Ui &ui)
    : VolumeScreen(ui, {"Enter dimension", "Enter dimension.", "Enter dimension.", "Enter dimension.", "Enter dimension"},
                   -1) {}

void VxRect::leave(int) {
  RECT_volume(value(uppers1), value(uppers2), value(lowers1), value(lowers2), value(height));
}

void VxRect::RECT_volume(const Decimal &u1, const Decimal &u2, const Decimal &l1, const Decimal &l2, const Decimal &h) {
  show(frustum_pyramid_volume(u1, u2, l1, l2, h));
}

void vx_recti(Ui &ui, const std::function<void(VxRect &)> &showModal, std::function<void()> onFirstFocus) {
  HelpTopicScope topic(ui, "Volume Calculator");
  VxRect screen(ui);
  // Set before showModal, which already runs the screen; both locals last until it returns.
  screen.onFirstFocus = std::move(onFirstFocus);
  showModal(screen);
}

} // namespace core::calculators
