#include "core/calculators/vx_pot.h"

#include "core/calculators/container_volume.h"

#include <utility>

namespace core::calculators {

using tables::Decimal;

VxPot::VxPot(Ui &ui) : VolumeScreen(ui, {"Enter diameter.", "Enter diameter.", "Enter height."}, upperdiam) {}

void VxPot::leave(int field) {
  const Decimal half = Decimal::fromParts(5, 1);
  Decimal r1 = value(upperdiam) * half, r2 = value(lowerdiam) * half;
  // Only leaving the top box rounds the radii to hundredths; the other boxes take them exact, so the
  // box left last can move the volume by a few cubic inches.
  if (field == upperdiam) {
    r1 = r1.round(2);
    r2 = r2.round(2);
  }
  pot_volume(r1, r2, value(height));
}

void VxPot::pot_volume(const Decimal &upperRadius, const Decimal &lowerRadius, const Decimal &h) {
  show(frustum_cone_volume(upperRadius, lowerRadius, h));
}

void vx_poti(Ui &ui, const std::function<void(VxPot &)> &showModal, std::function<void()> onFirstFocus) {
  HelpTopicScope topic(ui, "Volume Calculator");
  VxPot screen(ui);
  screen.onFirstFocus = std::move(onFirstFocus);
  showModal(screen);
}

} // namespace core::calculators
