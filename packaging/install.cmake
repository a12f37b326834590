# What `make install` and the package kvfile install (the component `programs`): every program of
# programs/ (a new program needs no line here) into bin/, its manual page docs/<program>.1 compressed as
# Debian does (gzip -9n) into share/man/man1/, and the README, the licence, the copyright file, the
# changelog, the JSON Schema of mfconv's JSON and the example files into share/doc/<package>/. The
# installed README is the source tree's without what only the source tree has (installed_readme.sh).
# The example programs on the library (examples/*.cpp and the CMake project that builds them) go with
# the library, into libkvfile-dev's folder (packaging/library.cmake).
get_property(kv_targets DIRECTORY ${CMAKE_SOURCE_DIR}/programs PROPERTY BUILDSYSTEM_TARGETS)
set(kv_programs)
foreach(target IN LISTS kv_targets)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    list(APPEND kv_programs ${target})
  endif()
endforeach()

set(kv_man_pages)
foreach(program IN LISTS kv_programs)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  set(page ${CMAKE_SOURCE_DIR}/docs/${program}.1)
  if(EXISTS ${page})
    set(gz ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${gz}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                       COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${page} ${gz}
                       DEPENDS ${page} VERBATIM)
    list(APPEND kv_man_pages ${gz})
  endif()
endforeach()

# The changelog, compressed as the manual pages are.
set(kv_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${kv_changelog}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                   COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/packaging/changelog
                           ${kv_changelog}
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
set(kv_readme ${CMAKE_BINARY_DIR}/packaging/README.md)
add_custom_command(OUTPUT ${kv_readme}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                   COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/installed_readme.sh ${CMAKE_SOURCE_DIR}/README.md
                           ${kv_readme}
                   DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/installed_readme.sh
                   VERBATIM)
add_custom_target(kv_docs ALL DEPENDS ${kv_man_pages} ${kv_changelog} ${kv_readme})

install(FILES ${kv_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
install(FILES ${kv_readme} ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${kv_changelog} ${CMAKE_SOURCE_DIR}/docs/mfconv-json.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
file(GLOB kv_example_programs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.cpp)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs
        PATTERN "*.cpp" EXCLUDE PATTERN "CMakeLists.txt" EXCLUDE)
