// Must not compile: the portable platform layer sees no header of the step protocol.
#include "step/run_state.h"
