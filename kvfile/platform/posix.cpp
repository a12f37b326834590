// The platform layer on Linux and other POSIX systems: file names are bytes, and so are the streams.
#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

#include "kvfile/platform/platform.h"

namespace kvfile::platform {

void* open_library(const std::string& name) {
  return ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* find_function(void* library, const char* name) {
  return library == nullptr ? nullptr : ::dlsym(library, name);
}

void start_process() {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error, reported as such
}

std::vector<std::string> arguments(int argc, char* argv[]) {
  return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path path_of(std::string_view name) {
  return std::filesystem::path(name);
}

std::string name_of(const std::filesystem::path& path) {
  return path.string();
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

bool same_place(const std::string& a, const std::string& b) {
  if (same_file(a, b)) return true;
  std::error_code ea, eb;
  const std::filesystem::path full_a = std::filesystem::weakly_canonical(a, ea);
  const std::filesystem::path full_b = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && full_a == full_b;
}

bool is_terminal(int fd) {
  return isatty(fd) != 0;
}

size_t last_separator(std::string_view name) {
  return name.rfind('/');
}

std::string no_screen_display() {
  return {};
}

}  // namespace kvfile::platform

#endif
