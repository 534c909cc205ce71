#include "gfx/image.h"
