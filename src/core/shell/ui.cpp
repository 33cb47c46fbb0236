#include "core/shell/ui.h"
