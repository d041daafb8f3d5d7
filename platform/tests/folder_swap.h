// For the tests of races on a folder: the folder's path swapped, at the
// moment a test holds open, for a link to a folder elsewhere, as another
// program could swap it between a look and a call.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// Moves the folder at `path` to PATH.moved and puts in its place a link to
// `elsewhere` (a new empty folder on Windows, whose links need rights).
// The path it was moved to, or empty where the host keeps an opened folder
// where it is (Windows) and refuses the move.
inline std::string swap_folder_for_link(const std::string& path, const std::string& elsewhere) {
    namespace fs = std::filesystem;
    const std::string moved = path + ".moved";
    std::error_code error;
    fs::rename(path, moved, error);
    if (error) return std::string();
#ifdef _WIN32
    (void)elsewhere;
    fs::create_directory(path, error);
#else
    fs::create_directory_symlink(elsewhere, path, error);
#endif
    return moved;
}

// A swap held for the moment a hook is called with the path `at`: made
// once, of `folder` for a link to `elsewhere`. A hook calls
// swap_when_at(path) and goes on (0).
struct FolderSwapAt {
    std::string at, folder, elsewhere;
    bool made = false;
};
inline FolderSwapAt folder_swap_at;
inline int swap_when_at(const char* path) {
    if (folder_swap_at.made || path != folder_swap_at.at) return 0;
    folder_swap_at.made = true;
    swap_folder_for_link(folder_swap_at.folder, folder_swap_at.elsewhere);
    return 0;
}
