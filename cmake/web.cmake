# The browser build: emcmake cmake -S . -B build-web -DBW_BAKED_FONTS=<native build>/fonts-baked
# Every source of the game and framework except what needs SDL, FreeType or libpng, plus
# src/platform/web, with app/web_main.cpp as the entry. Output: index.html, bramblewick.js, bramblewick.wasm, bramblewick.data.
set(BW_BAKED_FONTS "" CACHE PATH "fonts-baked folder of a desktop build (its bw_baked_glyphs target)")
if(NOT EXISTS "${BW_BAKED_FONTS}/unifont.otf")
  message(FATAL_ERROR "BW_BAKED_FONTS must name a desktop build's fonts-baked folder")
endif()

file(GLOB_RECURSE web_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER web_srcs EXCLUDE REGEX "/src/(app/main|platform/[a-z_]+|gfx/png|gfx/font_face)\\.cpp$")

set(CMAKE_EXECUTABLE_SUFFIX ".js")
add_executable(bramblewick ${web_srcs})
target_include_directories(bramblewick PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/runtime/version.cpp PROPERTIES COMPILE_DEFINITIONS BW_VERSION="${PROJECT_VERSION}")
# clang vectorises a loop over several arrays only behind run-time checks that they do not
# overlap, and gives up beyond 8 such checks: the blur's column pass needs 9, and ran a byte at a
# time (half the cost of the fight's worst frames). The checks keep the results exact.
target_compile_options(bramblewick PRIVATE -O2 -msimd128 "SHELL:-mllvm -runtime-memory-check-threshold=16"
  -include ${CMAKE_SOURCE_DIR}/src/platform/web/web_compat.h)

# The data the desktop game finds beside itself, as the page's /game folder. It is packed by the
# link, so the link runs again whenever the data is laid out (a few seconds), never with old data.
set(data ${CMAKE_BINARY_DIR}/data)
add_custom_target(bw_web_data
  BYPRODUCTS ${data}.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${data}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${data}/assets
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/locale ${data}/locale
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${BW_BAKED_FONTS} ${data}/fonts
  COMMAND ${CMAKE_COMMAND} -DFROM=${BW_BAKED_FONTS}/../assets/audio -DDEST=${data}/assets/audio
          -P ${CMAKE_SOURCE_DIR}/cmake/copy_preps.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/platform/web/index.html ${CMAKE_BINARY_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E touch ${data}.stamp)
add_dependencies(bramblewick bw_web_data)
set_target_properties(bramblewick PROPERTIES LINK_DEPENDS ${data}.stamp)

# The fight needs about 92 MB: starting with room for it spares a growth of the heap (and the
# page's views of it) in the fight's first frames. Growth stays allowed beyond it.
target_link_options(bramblewick PRIVATE
  -O2 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sINITIAL_MEMORY=128MB
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sENVIRONMENT=web
  --preload-file ${data}@/game)
