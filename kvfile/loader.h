// Shared libraries that the library loads when a job needs them (dlopen) instead of linking them: libpng
// for PNG output, SDL2 for the screen display's window, so that the other jobs load neither. A library is
// opened, and its functions found, once for the whole program, by whichever thread asks first; every
// later request gets the same answer, which never changes. The library stays loaded to the end of the
// program.
//
// A user describes the functions it needs as a table, a struct of function pointers, and a binder that
// finds each of them by its name:
//
//   struct Png {
//     decltype(&png_write_row) write_row = nullptr;
//   };
//   void bind_png(kvfile::FunctionFinder& find, Png& png) { find(png.write_row, "png_write_row"); }
//   const kvfile::Library<Png>& png = kvfile::load_library("libpng16.so.16", bind_png);
//   if (png.ready()) png.functions.write_row(...);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace kvfile {

// Finds functions in an opened library, and keeps the name of the first one it does not find.
class FunctionFinder {
 public:
  explicit FunctionFinder(void* handle) : handle_(handle) {}

  template <class Function>
  void operator()(Function& function, const char* name) {
    function = reinterpret_cast<Function>(find(name));
  }
  // nullptr when every function was found.
  const char* missing() const { return missing_; }

 private:
  void* find(const char* name);

  void* handle_;
  const char* missing_ = nullptr;
};

// What loading a library gave.
struct LoadedLibrary {
  virtual ~LoadedLibrary() = default;
  bool opened = false;            // the library was found and loaded
  const char* missing = nullptr;  // the first function that it does not have, or nullptr
  bool ready() const { return opened && missing == nullptr; }
};

template <class Table>
struct Library : LoadedLibrary {
  Table functions{};  // each one found, when ready()
};

namespace detail {
using MakeLibrary = std::function<std::unique_ptr<LoadedLibrary>(void* handle)>;
// The library `name` with the functions of `table`: made by `make` from the library's handle (nullptr when
// it cannot be opened) the first time it is asked for, the same entry every later time.
const LoadedLibrary& loaded_library(const std::string& name, std::type_index table, const MakeLibrary& make);
}  // namespace detail

// The library of that name with the table of functions that `bind` finds in it. Thread-safe.
template <class Table>
const Library<Table>& load_library(const std::string& name, void (*bind)(FunctionFinder&, Table&)) {
  const LoadedLibrary& entry = detail::loaded_library(name, typeid(Table), [bind](void* handle) {
    auto library = std::make_unique<Library<Table>>();
    library->opened = handle != nullptr;
    if (handle != nullptr) {
      FunctionFinder find(handle);
      bind(find, library->functions);
      library->missing = find.missing();
    }
    return std::unique_ptr<LoadedLibrary>(std::move(library));
  });
  return static_cast<const Library<Table>&>(entry);
}

}  // namespace kvfile
