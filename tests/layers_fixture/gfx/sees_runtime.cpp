#include "runtime/api.h"
