#include "boss/vesk.h"
