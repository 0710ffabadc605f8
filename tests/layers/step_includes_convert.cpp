// Must not compile: the step protocol sees no header of the conversion.
#include "convert/file_table.h"
