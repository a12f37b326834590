# `make package`: a Debian package of what `make install` installs, under /usr. Its name and version are
# the project's; Depends is worked out from the programs' libraries by dpkg-shlibdeps, and names libpng,
# which rfconv loads only for PNG output, itself.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "KV6040/KV6045 file utilities maintainers <maintainers@kvfile.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kvfile.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# rfconv's PNG output needs libpng; the linker does not record it, as rfconv loads it when it writes a PNG.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16")
# rfprint's screen display needs the SDL2 library, printing does not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
# The extended description, below the summary; CPack puts a blank before each line, so the lines that
# begin with one more are shown as they are.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The KV6040 and KV6045 logic analyzers save their work on diskette:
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

# With the Python module built, `make package` makes a second package beside it, python3-kvfile: one
# package per install component, the programs' (the rules without a component) and the module's. Both
# have the summary line above.
if(KV_PYTHON_BUILT)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified python)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-${PROJECT_NAME})
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module's Python ABI, numpy for its arrays; libpng for its PNG output, loaded as rfconv loads it.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${kv_python_version}), python3 (<< ${Python3_VERSION_MAJOR}.${kv_python_next_minor}), python3-numpy, libpng16-16")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-pandas, python3-matplotlib")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "This package holds the Python 3 module kvfile, which reads the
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
