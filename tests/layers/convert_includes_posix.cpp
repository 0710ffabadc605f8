// Must not compile: the conversion sees none of the system's own front ends and files.
#include "platform/posix/posix_files.h"
