#include <boss/vesk.h>
