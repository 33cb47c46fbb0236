#pragma once

// A floor header that reaches up to the catalog: the one include the test `layers.planted` expects
// the layer check to name.
#include "core/catalog/catalog.h"
#include "core/shell/ui.h"
