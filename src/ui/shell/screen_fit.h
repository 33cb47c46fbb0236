#pragma once

class QWidget;
class QRect;

// Every window of the program stays on the screen's free area (the screen less the desktop's panels),
// frame included: a screen laid out for a large display is shrunk and moved onto a small one, so
// that its foot (the buttons, a report's page total) can always be seen; a small one is made wide
// enough for its title.
namespace ui {

// The room a window's inside may take on its screen: the free area less the frame the window
// manager draws (that of the window itself once drawn, else that of the window it stands over).
QRect roomOnScreen(const QWidget *window);

// Makes a window as large as its screen's free area, as the main window is.
void fillTheScreen(QWidget *window);

// Installed once for the life of the application.
void keepWindowsOnScreen();

} // namespace ui
