#pragma once

// Edit, Copy and Paste on whatever text field has the focus.
namespace ui {

void copyFromFocus();
void pasteIntoFocus();

} // namespace ui
