// What the programs ask of the operating system, in one place: the command line, the standard streams,
// file names, file identity and the terminal. posix.cpp answers on Linux (and any POSIX system),
// windows.cpp on 64-bit Windows; the rest of the code is the same on both. File names are UTF-8 strings
// everywhere outside this layer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvfile::platform {

// Makes the process ready for the programs' byte streams, before anything is read or written.
//   POSIX:   a closed pipe is a write error, reported as such (SIGPIPE ignored).
//   Windows: standard input, output and error in binary mode (no CR LF translation, no end of input at
//            0x1A); a console shows UTF-8 text and takes the terminal sequences of the progress line.
void start_process();

// The command line in UTF-8, args[0] the program's name.
//   POSIX:   argv as it is.
//   Windows: the UTF-16 command line (GetCommandLineW), split as the C runtime splits it; args[0] the
//            program's file name without its folder and ".exe" ("rfconv"); a file name with * or ? in it
//            stands for the files it matches, in name order (cmd.exe leaves that to the program), or for
//            itself when it matches none.
std::vector<std::string> arguments(int argc, char* argv[]);

// A file name (UTF-8) as a path, and a path as a file name.
std::filesystem::path path_of(std::string_view name);
std::string name_of(const std::filesystem::path& path);

// Whether the two names are one existing file, under any name, link or letter case: the same device and
// inode (POSIX), the same volume serial number and file index (Windows). False when either is not there.
bool same_file(const std::string& a, const std::string& b);

// Whether the two names name one place: one file (same_file), or, whether or not they exist, the same full
// name once "." and ".." and the links of its folders are resolved (on Windows in any letter case).
bool same_place(const std::string& a, const std::string& b);

// Whether standard output (1) or the standard error stream (2) is a terminal: isatty (POSIX), a console
// (Windows: GetConsoleMode succeeds; the NUL device, a pipe or a file is none).
bool is_terminal(int fd);

// Where the file name's folder part ends: the last '/' (POSIX), the last '/' or '\' or the ':' of a drive
// letter ("C:a.mf") on Windows; npos when the name has none.
size_t last_separator(std::string_view name);

// A shared library opened by its file name, or nullptr where it cannot be: dlopen (POSIX), LoadLibrary
// (Windows); and a function of it by its name, or nullptr. An opened library stays open to the end.
void* open_library(const std::string& name);
void* find_function(void* library, const char* name);

// Why this build's screen display cannot open a window, as a line for the user ending in a newline, where
// the build has none by design (Windows); empty elsewhere.
std::string no_screen_display();

}  // namespace kvfile::platform
