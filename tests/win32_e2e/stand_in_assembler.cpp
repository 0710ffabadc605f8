// Stand-in for _asm6\asm6.exe in the window tests: writes its argument count and then each
// argument, as wmain receives it, to args.txt in the current directory (UTF-8, one a line);
// copies _asm6\prepared.nes to its third argument when that file exists; sleeps for the seconds
// in _asm6\sleep.txt; ends with the status in _asm6\status.txt (0 without it).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

int numberIn(const wchar_t* path, int otherwise) {
    std::FILE* in = _wfopen(path, L"rb");
    if (!in) return otherwise;
    int value = otherwise;
    if (std::fscanf(in, "%d", &value) != 1) value = otherwise;
    std::fclose(in);
    return value;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::FILE* args = _wfopen(L"args.txt", L"wb");
    if (args) {
        std::fprintf(args, "%d\n", argc - 1);
        for (int i = 1; i < argc; ++i) std::fprintf(args, "%s\n", utf8(argv[i]).c_str());
        std::fclose(args);
    }
    if (argc > 3) CopyFileW(L"_asm6\\prepared.nes", argv[3], FALSE);
    const int seconds = numberIn(L"_asm6\\sleep.txt", 0);
    if (seconds > 0) Sleep(static_cast<DWORD>(seconds) * 1000);
    return numberIn(L"_asm6\\status.txt", 0);
}
