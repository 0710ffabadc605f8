// The child of the command line round trip: writes every argument after the first, as the C
// runtime's wmain receives it, to the file named by the first, as UTF-16 units each followed by
// a zero unit.
#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::FILE* out = _wfopen(argv[1], L"wb");
    if (!out) return 3;
    for (int i = 2; i < argc; ++i) {
        std::fwrite(argv[i], sizeof(wchar_t), std::wcslen(argv[i]) + 1, out);
    }
    return std::fclose(out) == 0 ? 0 : 4;
}
