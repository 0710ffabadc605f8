// Runs a command quietly and prints "WALL_NANOSECONDS PEAK_KIB EXIT_STATUS" for the benchmark.
//
// The kernel counts a child's memory from before its exec as the child's own, so a tool
// started by the Python interpreter would be charged the interpreter's footprint; started
// from this small program it is charged almost nothing but its own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: peak_memory PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    int devnull = open("/dev/null", O_WRONLY);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = vfork();
    if (pid == 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    if (pid < 0) return 2;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) return 2;
    clock_gettime(CLOCK_MONOTONIC, &end);
    long long ns = (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%lld %ld %d\n", ns, usage.ru_maxrss, code);
    return 0;
}
