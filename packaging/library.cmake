# What the library installs for programmers beside its headers and archive (kvfile/CMakeLists.txt), all
# in the component `dev` that the package libkvfile-dev holds (the lib folder the multiarch one,
# lib/x86_64-linux-gnu on Debian):
#   lib/cmake/kvfile/    kvfileConfig.cmake, kvfileConfigVersion.cmake and the exported target kvfile::kvfile
#   lib/pkgconfig/       kvfile.pc
#   share/doc/libkvfile-dev/
#                        the library's reference (docs/library.md), the example programs and the two
#                        example files they are shown on, the copyright file and the changelog
include(CMakePackageConfigHelpers)
set(KV_LIBRARY_SUMMARY "the KV6040/KV6045 file formats: measurement files, screen dumps, printers")
set(KV_HOMEPAGE "https://kvfile.org/")
set(kv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kvfile)
set(kv_dev_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/libkvfile-dev)

install(EXPORT kvfileTargets NAMESPACE kvfile:: DESTINATION ${kv_cmake_dir} COMPONENT dev)
# A 1.x library takes the place of any earlier 1.x: the headers may grow within a major version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/kvfileConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kvfileConfig.cmake
              ${CMAKE_BINARY_DIR}/packaging/kvfileConfigVersion.cmake
        DESTINATION ${kv_cmake_dir} COMPONENT dev)

# kvfile.pc names the prefix it is installed under, which is known only when it is installed (make install's
# PREFIX, the package's /usr): the file is made then, from the template with everything else filled in now.
# Its Libs carry the dynamic loader's library (-ldl) beside the archive, as the archive is all there is and
# `pkg-config --libs` without --static must link it.
set(KV_PC_PREFIX @KV_PC_PREFIX@)
set(KV_PC_LIBS ${CMAKE_DL_LIBS})
list(TRANSFORM KV_PC_LIBS PREPEND -l)
list(JOIN KV_PC_LIBS " " KV_PC_LIBS)
configure_file(${CMAKE_SOURCE_DIR}/packaging/kvfile.pc.in ${CMAKE_BINARY_DIR}/packaging/kvfile.pc.in @ONLY)
install(CODE "
  set(KV_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(kv_pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/kvfile.pc\")
  message(STATUS \"Installing: \${kv_pc}\")
  configure_file(\"${CMAKE_BINARY_DIR}/packaging/kvfile.pc.in\" \"\${kv_pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${kv_pc}\")
" COMPONENT dev)

install(FILES ${CMAKE_SOURCE_DIR}/docs/library.md ${CMAKE_SOURCE_DIR}/packaging/copyright ${kv_changelog}
        DESTINATION ${kv_dev_doc} COMPONENT dev)
install(FILES ${kv_example_programs} ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt
              ${CMAKE_SOURCE_DIR}/examples/kv6045-capture.mf ${CMAKE_SOURCE_DIR}/examples/small-40x24-d2.ras
        DESTINATION ${kv_dev_doc}/examples COMPONENT dev)
