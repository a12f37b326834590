#include "kvfile/loader.h"

#include <map>
#include <mutex>
#include <utility>

#include "kvfile/platform/platform.h"

namespace kvfile {

void* FunctionFinder::find(const char* name) {
  void* address = platform::find_function(handle_, name);
  if (address == nullptr && missing_ == nullptr) missing_ = name;
  return address;
}

namespace {

// Every library asked for so far, with its table: the program's one list, under its lock. An entry is
// made whole before the lock is given up and never changes after, so that its users read it freely.
struct Libraries {
  std::mutex mutex;
  std::map<std::pair<std::string, std::type_index>, std::unique_ptr<LoadedLibrary>> entries;
};

Libraries& libraries() {
  static Libraries all;
  return all;
}

}  // namespace

namespace detail {

const LoadedLibrary& loaded_library(const std::string& name, std::type_index table, const MakeLibrary& make) {
  Libraries& all = libraries();
  const std::lock_guard lock(all.mutex);
  std::unique_ptr<LoadedLibrary>& entry = all.entries[{name, table}];
  if (!entry) entry = make(platform::open_library(name));
  return *entry;
}

}  // namespace detail

}  // namespace kvfile
