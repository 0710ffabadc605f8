// A fresh folder under the system's temporary folder for one test of the Windows layer, removed
// with everything in it when the test ends; plain files written and read by their UTF-16 names.
#pragma once

#include <windows.h>

#include <string>

namespace quillbrook {

// Owns one folder on disk. path_ stays empty when no folder could be made, and the destructor then
// removes nothing. Copying is deleted because the first copy to go would remove the folder under
// the other.
class Win32TempFolder {
  public:
    Win32TempFolder() {
        wchar_t base[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, base);
        // CreateDirectoryW fails on a name already taken, so success means the folder is new.
        // Adding attempt changes the name even while the tick count stands still: at tick 5000 the
        // names end in 5000, 5001 and so on.
        for (unsigned attempt = 0; length != 0 && attempt < 1000; ++attempt) {
            const std::wstring name = std::wstring(base) + L"quillbrook-test-" +
                                      std::to_wstring(GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(GetTickCount() + attempt);
            if (CreateDirectoryW(name.c_str(), nullptr)) {
                path_ = name;
                break;
            }
        }
    }
    ~Win32TempFolder() { removeAll(path_); }
    Win32TempFolder(const Win32TempFolder&) = delete;
    Win32TempFolder& operator=(const Win32TempFolder&) = delete;

    const std::wstring& widePath() const { return path_; }
    std::wstring wide(const std::wstring& name) const { return path_ + L"\\" + name; }
    // The path as the platform takes it: 8-bit text, here plain ASCII.
    std::string operator/(const std::string& name) const {
        return std::string(path_.begin(), path_.end()) + "\\" + name;
    }

  private:
    static void removeAll(const std::wstring& folder) {
        // Without this, an empty path would make the pattern "\*", the root of the current drive,
        // and its content would be deleted.
        if (folder.empty()) return;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // Following these entries would go round in the same folder or climb into its
                // parent.
                if (name == L"." || name == L"..") continue;
                const std::wstring path = folder + L"\\" + name;
                // DeleteFileW refuses a file with the read-only attribute, which a test may have
                // set.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeAll(path);
                } else {
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(search, &found));
            // Comes before the removal, as an open search keeps the folder in use.
            // RemoveDirectoryW also needs the folder empty, hence the contents go first.
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring path_;
};

inline bool writeWideFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool done =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(file);
    return done;
}

// "<missing>" keeps a file that cannot be opened apart from an empty one, which gives an empty
// string. The sharing flags admit a writer that still has the file open, but not one that shares
// nothing.
inline std::string readWideFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got != 0) bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

}  // namespace quillbrook
