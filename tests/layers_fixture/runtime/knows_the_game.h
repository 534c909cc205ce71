#include "core/flag.h"
