// quillbrook: turns a 6502 assembly source into a Family Basic listing in one run.
#include "platform/platform.h"
#include "run/conversion_run.h"

int main() {
    std::unique_ptr<quillbrook::Platform> platform = quillbrook::createPlatform();
    quillbrook::runConversion(*platform);
    return 0;
}
