# Dear ImGui 1.86 from Debian's source package, with 32-bit characters and the
# FreeType rasteriser. `imgui` is the program's build, `imgui_te` the same with
# the test-engine hooks compiled in.
set(IMGUI_DIR ${CMAKE_BINARY_DIR}/_deps/imgui)
if(NOT EXISTS ${IMGUI_DIR}/imgui.h)
  message(STATUS "Fetching Dear ImGui 1.86 source from Debian")
  execute_process(
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fetch_imgui.sh ${IMGUI_DIR}
    RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "Could not fetch the Dear ImGui source (scripts/fetch_imgui.sh)")
  endif()
endif()

set(IMGUI_CORE_SOURCES
  ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp ${IMGUI_DIR}/misc/freetype/imgui_freetype.cpp
  ${IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp)

function(oakbench_imgui_library name)
  add_library(${name} STATIC ${IMGUI_CORE_SOURCES})
  target_include_directories(${name} SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/misc/freetype ${IMGUI_DIR}/misc/cpp)
  target_compile_definitions(${name} PUBLIC IMGUI_USE_WCHAR32 IMGUI_ENABLE_FREETYPE
    IMGUI_DISABLE_OBSOLETE_FUNCTIONS ${ARGN})
  target_link_libraries(${name} PUBLIC PkgConfig::FREETYPE)
endfunction()

oakbench_imgui_library(imgui)
oakbench_imgui_library(imgui_te IMGUI_ENABLE_TEST_ENGINE)

add_library(imgui_glfw_opengl3 STATIC
  ${IMGUI_DIR}/backends/imgui_impl_glfw.cpp ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui_glfw_opengl3 SYSTEM PUBLIC ${IMGUI_DIR}/backends)
target_link_libraries(imgui_glfw_opengl3 PUBLIC imgui PkgConfig::GLFW3 OpenGL::GL ${CMAKE_DL_LIBS})
