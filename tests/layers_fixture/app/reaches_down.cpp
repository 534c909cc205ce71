#include "boss/vesk.h"
#include "platform/window.h"
