#pragma once

namespace ui {

// Builds the desktop program and runs its event loop; returns the exit code.
int runApplication(int argc, char **argv);

} // namespace ui
