# Files under assets/ are compiled into the program as byte arrays and looked
# up by their path below assets/ (see util/assets.hpp).
file(GLOB_RECURSE OAKBENCH_ASSET_FILES CONFIGURE_DEPENDS
  LIST_DIRECTORIES false RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
list(TRANSFORM OAKBENCH_ASSET_FILES PREPEND ${CMAKE_SOURCE_DIR}/assets/ OUTPUT_VARIABLE asset_paths)
set(OAKBENCH_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/assets.cpp)
add_custom_command(
  OUTPUT ${OAKBENCH_ASSETS_CPP}
  COMMAND ${CMAKE_COMMAND} -DASSET_ROOT=${CMAKE_SOURCE_DIR}/assets
          -DOUTPUT=${OAKBENCH_ASSETS_CPP} -P ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
  DEPENDS ${asset_paths} ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
  COMMENT "Embedding assets")
