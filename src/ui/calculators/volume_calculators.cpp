/*
 * Opens the two volume calculators as modal dialogs. Each run function hands the core calculator a
 * callback; the core calls it with a screen model, and the callback shows that model in a
 * VolumeDialog using a layout with the captions, object names and picture for the shape.
 */
#include "ui/calculators/volume_calculators.h"

#include "core/calculators/vx_pot.h"
#include "core/calculators/vx_rect.h"
#include "ui/calculators/volume_dialog.h"

#include <utility>

namespace ui {

namespace {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The order of the boxes matters: VolumeDialog uses each position as the field number it
// passes to the screen.
const VolumeScreenLayout &potLayout() {
  static const VolumeScreenLayout layout{"Pot Volume Calculator",
                                         {{"txtUpperdiam7", "Upper diameter"},
                                          {"txtLowerdiam8", "Lower diameter"},
                                          {"txtHeight11", "Height"}},
                                         ContainerDrawing::Shape::roundPot,
                                         "imgPot"};
  return layout;
}

// Five boxes, so the fields are numbered 0 to 4 with the height last.
const VolumeScreenLayout &rectLayout() {
  static const VolumeScreenLayout layout{"Rectangular Volume Calculator",
                                         {{"txtUppers111", "Top side 1"},
                                          {"txtUppers212", "Top side 2"},
                                          {"txtLowers113", "Bottom side 1"},
                                          {"txtLowers214", "Bottom side 2"},
                                          {"txtHeight15", "Height"}},
                                         ContainerDrawing::Shape::squareContainer,
                                         "imgSquare"};
  return layout;
}

} // namespace

void runPotCalculator(QWidget *parent, core::Ui &ui, std::function<void()> onFirstFocus) {
  core::calculators::vx_poti(
      ui,
      [parent](core::calculators::VxPot &screen) {
        // The dialog keeps a reference to the screen, so it lives only inside this callback.
        // exec() blocks until it closes, and it is destroyed before control returns to the core.
        VolumeDialog dialog(screen, potLayout(), parent);
        dialog.setObjectName("VX_POT");
        dialog.exec();
      },
      std::move(onFirstFocus));
}

void runRectCalculator(QWidget *parent, core::Ui &ui, std::function<void()> onFirstFocus) {
  core::calculators::vx_recti(
      ui,
      [parent](core::calculators::VxRect &screen) {
        VolumeDialog dialog(screen, rectLayout(), parent);
        dialog.setObjectName("VX_RECT");
        dialog.exec();
      },
      std::move(onFirstFocus));
}

} // namespace ui
