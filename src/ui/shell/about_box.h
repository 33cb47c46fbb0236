#pragma once

#include "core/app/globals.h"

#include <QString>

class QWidget;

namespace ui {

// Help, About: the program, its version, and the folders it works in, so that a user asked where
// the data is can read it off.
QString aboutText(const core::shell::Globals &g);
void showAboutBox(QWidget *parent, const core::shell::Globals &g);

} // namespace ui
