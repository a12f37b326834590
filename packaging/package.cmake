# `make package`: Debian packages of what `make install` installs, under /usr, one per component:
#   kvfile         (the component `programs`) the programs, their manual pages and their documents; its
#                  Depends worked out from the programs' libraries by dpkg-shlibdeps, and libpng, which
#                  rfconv loads only for PNG output, named itself
#   libkvfile-dev  (the component `dev`) the library for programmers: headers, libkvfile.a, kvfile.pc,
#                  the CMake package, the library's reference and its example programs
#   python3-kvfile (the component python) the Python module, when it is built (bindings/python)
# All at the project's version; the names, Depends and descriptions are set per component below.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Each package's Description is its component's: the summary line, then the extended description.
# Without a summary of their own, CPack would put the project's before each.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_CONTACT "KV6040/KV6045 file utilities maintainers <maintainers@kvfile.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kvfile.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The programs.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
# rfconv's PNG output needs libpng; the linker does not record it, as rfconv loads it when it writes a PNG.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libpng16-16")
# rfprint's screen display needs the SDL2 library, printing does not.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
# The summary, then the extended description; CPack puts a blank before each line of it, so the lines
# that begin with one more are shown as they are.
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${PROJECT_DESCRIPTION}
The KV6040 and KV6045 logic analyzers save their work on diskette:
measurement files (the captured samples, the time stamps and the whole set-up
of the instrument) and raster files (screen dumps). These tools make those
files usable on a PC:
 - mfprint lists a measurement file field by field: offset, name, raw bytes
   and what they mean;
 - mfconv writes a measurement as a VCD waveform (both measurements in one if
   asked), a sigrok session file or a CSV table of its samples, and the file
   as a summary, a difference report of its two measurements or a JSON tree;
 - rfconv converts a screen dump to GIF, PNG, PCX, Sun raster or the raster
   format itself, turned, enlarged, framed or recoloured;
 - rfprint prints a screen dump on one of twelve printer models (PostScript,
   PCL and dot-matrix printers among them) or shows it in a window.
Each reads standard input and writes standard output when no file is named.")

# The library. A program linked with the static archive needs at run time only what it links itself:
# the C library, whose development files give -ldl (libc6-dev, which the C++ compiler brings as well).
# The PNG writer and the screen display load libpng and SDL2 when they are used, so a program that uses
# them wants those libraries where it runs: suggested here.
set(CPACK_DEBIAN_DEV_PACKAGE_NAME lib${PROJECT_NAME}-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SOURCE ${PROJECT_NAME})
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libc6-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "pkg-config, cmake, libpng16-16, libsdl2-2.0-0, kvfile")
set(CPACK_DEBIAN_DEV_DESCRIPTION "static library and headers for the KV6040/KV6045 file formats
The KV6040 and KV6045 logic analyzers save their work on diskette as
measurement files and raster files (screen dumps). libkvfile is the library
under the kvfile programs (mfprint, mfconv, rfconv, rfprint), for programs of
your own:
 - the decoder of measurement files, which reports every field typed, in
   file order, and the capture model of their samples and labels;
 - the outputs made of it: the listing, JSON, VCD, CSV, sigrok session,
   summary and difference report;
 - the loader of raster files and the writers of GIF, PNG, PCX, Sun raster
   and the raster format;
 - the printer engine of twelve printer models and the screen display.
This package holds the C++20 headers, the static archive libkvfile.a, the
pkg-config file kvfile.pc, the CMake package (find_package(kvfile), target
kvfile::kvfile), the library's reference and example programs.")

# The Python module, when it is built: the package python3-kvfile (the component python), its Depends
# worked out by dpkg-shlibdeps beside the ones named here.
if(KV_PYTHON_BUILT)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-${PROJECT_NAME})
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
  # The module's Python ABI, numpy for its arrays; libpng for its PNG output, loaded as rfconv loads it.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${kv_python_version}), python3 (<< ${Python3_VERSION_MAJOR}.${kv_python_next_minor}), python3-numpy, libpng16-16")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-pandas, python3-matplotlib")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
  # The programs' summary line, then the module's description.
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "${PROJECT_DESCRIPTION}
This package holds the Python 3 module kvfile, which reads the
measurement files and the screen dumps of the KV6040 and KV6045 logic
analyzers: what a measurement file holds (its measurements, pods, analyzers,
triggers and labels), its samples as numpy arrays or pandas tables, its typed
tree as dicts and lists, and every document of the programs mfprint and
mfconv (listing, VCD, sigrok session, CSV, JSON, summary, difference report);
a screen dump's pixels as a numpy array, and its images and printer streams
as rfconv and rfprint make them. Notebooks show a dump as a picture and a
measurement as its summary; with matplotlib a measurement plots as a
waveform.")
endif()
include(CPack)
