#include "core/flag.h"
#include "runtime/api.h"
#include <vector>
#include <sys/stat.h>
#include "base/threads.h"
