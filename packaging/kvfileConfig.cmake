# The kvfile library of the KV6040/KV6045 file formats. find_package(kvfile) defines the imported target
# kvfile::kvfile: the static archive, the folder of its headers, C++20 and the system library it links.
include("${CMAKE_CURRENT_LIST_DIR}/kvfileTargets.cmake")
