#pragma once

// A modal screen has no minimise box, but some window managers draw one on every window, and
// minimising a screen that owns the keyboard hides the whole program behind it. Every modal window
// that gets minimised is shown again at once, for the life of the application.
namespace ui {

void keepModalScreensShown();

} // namespace ui
