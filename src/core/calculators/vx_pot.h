#pragma once

#include "core/calculators/volume_screen.h"

#include <functional>

namespace core::calculators {

// VX_POT: the volume and container class of a round pot, straight or tapered.
class VxPot : public VolumeScreen {
public:
  enum Field { upperdiam, lowerdiam, height };

  explicit VxPot(Ui &ui);

  void leave(int field) override;
  // Recomputes volume, container and class from the two radii and the height.
  void pot_volume(const tables::Decimal &upperRadius, const tables::Decimal &lowerRadius,
                  const tables::Decimal &height);
};

// Runs the pot calculator: "Volume Calculator" is the help topic while `showModal` shows the
// screen, the caller's topic comes back after.
void vx_poti(Ui &ui, const std::function<void(VxPot &)> &showModal, std::function<void()> onFirstFocus = {});

} // namespace core::calculators
