// Must not compile: the conversion sees no header of the run.
#include "run/console.h"
