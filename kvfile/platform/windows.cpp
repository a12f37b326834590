// The platform layer on 64-bit Windows: the system's names are UTF-16 and go through its wide-character
// functions, turned into UTF-8 at this layer's edge; the standard streams carry bytes, as on Linux.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <system_error>

#include "kvfile/platform/platform.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace kvfile::platform {

void* open_library(const std::string& name) {
  return reinterpret_cast<void*>(::LoadLibraryW(path_of(name).c_str()));
}

void* find_function(void* library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

namespace {

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), n);
  return text;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), n, nullptr, nullptr);
  return bytes;
}

// The console's state before the run, given back when the process ends: the output code page, and the
// modes of the standard output and error consoles. The console outlives the process, and the state is the
// console's, not a run's.
struct ConsoleState {
  UINT output_code_page = 0;
  HANDLE handles[2] = {nullptr, nullptr};
  DWORD modes[2] = {0, 0};
};
ConsoleState saved_console;

void restore_console() {
  for (int i = 0; i < 2; ++i) {
    if (saved_console.handles[i] != nullptr) SetConsoleMode(saved_console.handles[i], saved_console.modes[i]);
  }
  if (saved_console.output_code_page != 0) SetConsoleOutputCP(saved_console.output_code_page);
}

// "rfconv" of "C:\kvfile\rfconv.exe".
std::string program_name(std::wstring_view invoked) {
  const size_t folder = invoked.find_last_of(L"/\\:");
  std::wstring name(folder == std::wstring_view::npos ? invoked : invoked.substr(folder + 1));
  if (name.size() > 4 &&
      CompareStringOrdinal(name.c_str() + name.size() - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL)
    name.resize(name.size() - 4);
  return utf8(name);
}

// Whether the name matches the pattern, * standing for any run of characters and ? for one, in any letter
// case. The system's own search also matches the short (8.3) names, so that "*.ras" would find "a.rasx";
// its finds are checked against the long name with this.
bool matches(std::wstring_view pattern, std::wstring_view name) {
  size_t p = 0, n = 0, star = std::wstring_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == L'?' || std::towlower(pattern[p]) == std::towlower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// The files that a name with * or ? in its last part stands for, each as the folder part as typed and the
// file's name, in name order; the name itself when nothing matches.
void add_matches(const std::wstring& pattern, std::vector<std::string>& args) {
  const size_t folder_end = pattern.find_last_of(L"/\\:");
  const std::wstring folder = folder_end == std::wstring::npos ? L"" : pattern.substr(0, folder_end + 1);
  const std::wstring last = pattern.substr(folder.size());
  std::vector<std::wstring> names;
  if (folder.find_first_of(L"*?") == std::wstring::npos) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L".." && matches(last, name)) names.emplace_back(name);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  if (names.empty()) {
    args.push_back(utf8(pattern));
    return;
  }
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    const int order = CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                           static_cast<int>(b.size()), TRUE);
    return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
  });
  for (const std::wstring& name : names) args.push_back(utf8(folder + name));
}

bool identity(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
  // No access asked: only the file's identity is read, also of a file that another program has open.
  HANDLE file = CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

void start_process() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  bool console = false;
  const DWORD streams[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 2; ++i) {
    HANDLE handle = GetStdHandle(streams[i]);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) continue;
    console = true;
    if (SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      saved_console.handles[i] = handle;
      saved_console.modes[i] = mode;
    }
  }
  if (console) {
    const UINT code_page = GetConsoleOutputCP();
    if (code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) saved_console.output_code_page = code_page;
    std::atexit(restore_console);
  }
}

std::vector<std::string> arguments(int argc, char* argv[]) {
  int count = 0;
  LPWSTR* wide_args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide_args == nullptr || count < 1) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args{program_name(wide_args[0])};
  for (int i = 1; i < count; ++i) {
    const std::wstring arg = wide_args[i];
    if (!arg.starts_with(L'-') && arg.find_first_of(L"*?") != std::wstring::npos) {
      add_matches(arg, args);
    } else {
      args.push_back(utf8(arg));
    }
  }
  LocalFree(wide_args);
  return args;
}

std::filesystem::path path_of(std::string_view name) {
  return std::filesystem::path(wide(name));
}

std::string name_of(const std::filesystem::path& path) {
  return utf8(path.native());
}

bool same_file(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return identity(a, first) && identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool same_place(const std::string& a, const std::string& b) {
  if (same_file(a, b)) return true;
  std::error_code ea, eb;
  const std::wstring full_a = std::filesystem::weakly_canonical(path_of(a), ea).native();
  const std::wstring full_b = std::filesystem::weakly_canonical(path_of(b), eb).native();
  return !ea && !eb &&
         CompareStringOrdinal(full_a.c_str(), static_cast<int>(full_a.size()), full_b.c_str(),
                              static_cast<int>(full_b.size()), TRUE) == CSTR_EQUAL;
}

bool is_terminal(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

size_t last_separator(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) return slash;
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive ? 1 : std::string_view::npos;
}

std::string no_screen_display() {
  return "This Windows build has no screen display: print the dump for a printer (-p<medium>), or convert "
         "it with rfconv\n";
}

}  // namespace kvfile::platform

#endif
