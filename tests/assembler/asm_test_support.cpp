#include "asm_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#if defined(_WIN32)
#include <windows.h>

#include "platform/windows_command_line.h"
#else
#include <sys/wait.h>
#endif

namespace asm6_test {

namespace fs = std::filesystem;

std::vector<std::uint8_t> hexBytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t p = 0;
    while (p < text.size()) {
        if (text[p] == ' ') {
            ++p;
            continue;
        }
        std::uint8_t byte =
            static_cast<std::uint8_t>(std::stoi(std::string(text.substr(p, 2)), nullptr, 16));
        p += 2;
        std::size_t count = 1;
        if (p < text.size() && text[p] == '*') {
            std::size_t end = p + 1;
            while (end < text.size() && text[end] != ' ') ++end;
            count = std::stoul(std::string(text.substr(p + 1, end - p - 1)));
            p = end;
        }
        out.insert(out.end(), count, byte);
    }
    return out;
}

std::string toHex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char buffer[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
        if (i) out += ' ';
        out += buffer;
    }
    return out;
}

asm6::AssemblyResult assembleSource(std::string text, const asm6::AssembleOptions& options) {
    return asm6::assembleText("test.asm", std::move(text), options);
}

std::string errorText(const asm6::AssemblyResult& result) {
    std::string out;
    for (const asm6::Diagnostic& d : result.errors) {
        out += std::to_string(d.line) + ": " + d.message + "\n";
    }
    return out;
}

TempFolder::TempFolder() {
    std::random_device device;
    fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("asm6-test-" + std::to_string(device()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempFolder::write(const std::string& name, std::string_view content) const {
    fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return p;
}

std::string TempFolder::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

#if defined(_WIN32)

std::u16string utf16(const std::string& text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return std::u16string(wide.begin(), wide.end());
}

// Everything written to the pipe until its last writer closes it. Read on a thread of its own,
// so that neither of the two outputs can block the program on a full pipe.
void drain(HANDLE pipe, std::string& text) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(pipe);
}

// Lines as a POSIX program prints them: Windows' C runtime ends them in CR LF.
std::string unixLines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Started directly with CreateProcessW, each argument quoted as one word, as the converter
// starts it: no command interpreter. Its outputs come through pipes, whose ends tell when the
// program has let go of them (Wine reports the exit a moment before).
ProgramRun runProgram(const fs::path& folder, const std::vector<std::string>& args) {
    const fs::path program = fs::absolute(ASM6_PATH);
    std::vector<std::u16string> words = {program.u16string()};
    for (const std::string& a : args) words.push_back(utf16(a));
    const std::u16string line16 = quillbrook::windowsCommandLine(words);
    std::wstring line(line16.begin(), line16.end());

    ProgramRun run;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherited, 0)) return run;
    if (!CreatePipe(&errRead, &errWrite, &inherited, 0)) return run;
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, folder.c_str(), &startup, &process);
    // Only the program holds the write ends now, so the reads end when it lets go of them.
    CloseHandle(in);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    std::string out, err;
    std::thread outReader(drain, outRead, std::ref(out));
    drain(errRead, err);
    outReader.join();
    run.out = unixLines(out);
    run.err = unixLines(err);
    if (!started) return run;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status)) run.status = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

#else

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

ProgramRun runProgram(const fs::path& folder, const std::vector<std::string>& args) {
    fs::path outFile = folder / ".stdout", errFile = folder / ".stderr";
    std::string command = "cd " + shellQuote(folder.string()) + " && " + shellQuote(ASM6_PATH);
    for (const std::string& a : args) command += " " + shellQuote(a);
    command += " >" + shellQuote(outFile.string()) + " 2>" + shellQuote(errFile.string());
    const int raw = std::system(command.c_str());
    ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    std::error_code ec;
    fs::remove(outFile, ec);
    fs::remove(errFile, ec);
    return run;
}

#endif

}  // namespace

ProgramRun runAsm6(const fs::path& folder, const std::vector<std::string>& args) {
    return runProgram(folder, args);
}

}  // namespace asm6_test
