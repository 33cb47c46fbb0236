#pragma once

#include "core/calculators/volume_screen.h"

#include <functional>

namespace core::calculators {

// VX_RECT: the volume and container class of a rectangular or square container, straight or tapered.
class VxRect : public VolumeScreen {
public:
  enum Field { uppers1, uppers2, lowers1, lowers2, height };

  explicit VxRect(Ui &ui);

  void leave(int field) override;
  // Recomputes volume, container and class from the sides of top and bottom and the height.
  void RECT_volume(const tables::Decimal &uppers1, const tables::Decimal &uppers2, const tables::Decimal &lowers1,
                   const tables::Decimal &lowers2, const tables::Decimal &height);
};

// Runs the rectangular calculator, with "Volume Calculator" as the help topic while it is shown.
void vx_recti(Ui &ui, const std::function<void(VxRect &)> &showModal, std::function<void()> onFirstFocus = {});

} // namespace core::calculators
