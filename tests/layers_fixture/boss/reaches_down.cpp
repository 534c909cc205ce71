#include "core/flag.h"
#include "runtime/api.h"
