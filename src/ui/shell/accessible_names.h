#pragma once

class QWidget;

// Screen readers know a control by its accessible name and description. Every control of a window
// is given its caption (the label beside or above it, or the label whose buddy it is) as its name
// and its status-bar hint as its description, where the view set none itself. A button is known by
// its own caption as it changes, and a description follows its hint whenever the control takes the
// focus or a key or click has been handled.
namespace ui {

void nameControls(QWidget *window);
// Names the controls of every window as it is shown, for the life of the application.
void nameControlsOfEveryWindow();

} // namespace ui
