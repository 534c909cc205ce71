#include <SDL.h>
#include "runtime/api.h"
