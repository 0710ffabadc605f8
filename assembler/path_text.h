// Paths as text: the folder of a file, joining, the normal form shown in messages and a new
// extension. Separators are the host's (host_files.h); nothing here touches the disk.
#pragma once

#include <string>
#include <string_view>

namespace asm6 {

// "dir/sub/game.asm" -> "dir/sub"; "game.asm" -> ""; "/game.asm" -> "/".
std::string parentFolder(std::string_view path);

// folder and relative with one separator between; relative alone when folder is empty or
// relative is absolute.
std::string joinPath(std::string_view folder, std::string_view relative);

// Without "." parts, with "name/.." parts taken out and runs of separators as one:
// "sub/../inc/./a.asm" -> "inc/a.asm". Leading ".." parts of a relative path stay.
std::string normalPath(std::string_view path);

// The path with the extension of its last part replaced (or added): "dir/game.asm" with ".bin"
// -> "dir/game.bin"; a part that starts with '.' and has no other has no extension.
std::string withExtension(std::string_view path, std::string_view extension);

}  // namespace asm6
