#pragma once

// Edit, Copy and Paste on whatever text field has the focus.
namespace ui {

void copyFromFocus();
void pasteIntoFocus();

// A text field keeps its selection while a menu is open over it, so that the menu's Copy and Paste
// act on it as Ctrl+C and Ctrl+V do. Installed once on the application.
void keepSelectionsAcrossMenus();

} // namespace ui
