// The floor for the assembler on small programs: starts, reads SOURCE, and writes SIZE bytes to
// OUTPUT the way the assembler does (a new temporary file in OUTPUT's folder, written in one
// call, then renamed over OUTPUT), and does nothing else.
//
//     output_floor SOURCE OUTPUT SIZE
//
// Linked statically like asm6, so that the two start alike.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool readSource(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    ssize_t got = read(fd, text.data(), text.size());
    close(fd);
    return got == static_cast<ssize_t>(text.size());
}

bool writeReplacing(const std::string& output, std::size_t size) {
    std::string bytes(size, '\x5a');
    std::size_t slash = output.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    std::string temp = folder + ".floor-" + std::to_string(getpid()) + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), output.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: output_floor SOURCE OUTPUT SIZE\n", stderr);
        return 2;
    }
    if (!readSource(argv[1])) return 1;
    if (!writeReplacing(argv[2], std::strtoull(argv[3], nullptr, 10))) return 1;
    return 0;
}
