# cmake --install: a game that runs from a read-only prefix.
#   <prefix>/games/bramblewick                  the binary (BW_INSTALL_BINDIR)
#   <prefix>/share/games/bramblewick/           assets/, locale/, fonts/ (links to the system's fonts)
#   <prefix>/share/applications, icons/hicolor, metainfo, man/man6, doc/bramblewick (LICENSE, copyright)
# The binary finds its data from its own folder, so any prefix works; saves go to the player's
# $XDG_DATA_HOME/bramblewick. cpack -G DEB makes the Debian package of the same install.
set(BW_INSTALL_BINDIR games CACHE STRING "Where the binary goes, under the prefix")
set(BW_INSTALL_DATADIR share/games/bramblewick CACHE STRING "Where the game's data goes, under the prefix")
set(BW_APP_ID io.bramblewick.Bramblewick)
# The day this version was released (the AppStream release of PROJECT_VERSION).
set(BW_RELEASE_DATE 2027-01-04)

file(RELATIVE_PATH bw_data_rel /${BW_INSTALL_BINDIR} /${BW_INSTALL_DATADIR})
target_compile_definitions(bramblewick PRIVATE BW_INSTALL_DATA_REL="${bw_data_rel}")

install(TARGETS bramblewick RUNTIME DESTINATION ${BW_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/locale DESTINATION ${BW_INSTALL_DATADIR})
install(FILES ${music_preps} DESTINATION ${BW_INSTALL_DATADIR}/assets/audio)
# fonts/ as links to the system's faces, not copies. Under /usr (the package) a link is relative,
# as Debian wants within one top-level folder; under any other prefix it names the face whole.
install(CODE "
  set(fonts \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${BW_INSTALL_DATADIR}/fonts\")
  file(MAKE_DIRECTORY \"\${fonts}\")
  foreach(entry ${bw_fonts})
    string(REPLACE \"|\" \";\" parts \"\${entry}\")
    list(GET parts 0 name)
    list(GET parts 1 face)
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(RELATIVE_PATH face \"/usr/${BW_INSTALL_DATADIR}/fonts\" \"\${face}\")
    endif()
    message(STATUS \"Installing: \${fonts}/\${name} -> \${face}\")
    file(REMOVE \"\${fonts}/\${name}\")
    file(CREATE_LINK \"\${face}\" \"\${fonts}/\${name}\" SYMBOLIC)
  endforeach()")

# The icon at the hicolor theme's sizes: the 16 px drawing for 16 and 48, the 32 px one for the rest.
add_executable(bw_icon_png ${CMAKE_SOURCE_DIR}/tools/icon_png.cpp)
target_link_libraries(bw_icon_png PRIVATE bw_gfx)
set(icons)
foreach(size_art 16:16 32:32 48:16 64:32 128:32 256:32)
  string(REPLACE ":" ";" sa ${size_art})
  list(GET sa 0 size)
  list(GET sa 1 art)
  math(EXPR scale "${size} / ${art}")
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/bramblewick.png)
  set(src ${CMAKE_SOURCE_DIR}/assets/icon/bramblewick_${art}.txt)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND bw_icon_png ${src} ${scale} ${png}
    DEPENDS bw_icon_png ${src} COMMENT "Icon ${size}x${size}")
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  list(APPEND icons ${png})
endforeach()
add_custom_target(bw_icons ALL DEPENDS ${icons})

# The metainfo carries this version; the menu entry names the installed binary by its full path.
configure_file(${CMAKE_SOURCE_DIR}/packaging/bramblewick.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${BW_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${BW_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(CODE "
  set(BW_EXEC \"\${CMAKE_INSTALL_PREFIX}/${BW_INSTALL_BINDIR}/bramblewick\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/bramblewick.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/packaging/${BW_APP_ID}.desktop\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/packaging/${BW_APP_ID}.desktop DESTINATION share/applications)

# The man page: a written frame around the option table of the binary's own --help, gzipped.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/bramblewick.6.gz
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:bramblewick> -DIN=${CMAKE_SOURCE_DIR}/packaging/bramblewick.6.in
          -DOUT=${CMAKE_BINARY_DIR}/packaging/bramblewick.6 -DVERSION=${PROJECT_VERSION} -DDATE=${BW_RELEASE_DATE}
          -P ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
  DEPENDS bramblewick ${CMAKE_SOURCE_DIR}/packaging/bramblewick.6.in ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
  COMMENT "Man page")
add_custom_target(bw_man ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/bramblewick.6.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/bramblewick.6.gz DESTINATION share/man/man6)

# A native package's changelog, of this version and release day.
set(CPACK_PACKAGE_CONTACT "Bramblewick developers <bramblewick@users.noreply.invalid>")
execute_process(COMMAND date -u -R -d "${BW_RELEASE_DATE} 12:00" OUTPUT_VARIABLE BW_RELEASE_DATE_RFC
                OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(bw_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/bramblewick)

# The Debian package: cpack -G DEB in the build folder gives bramblewick_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bramblewick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-player 2D game with one long boss fight")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Bramblewick is a short overworld scene and one long, scripted duel with
Vesk in a ruined city underground: a turn-based battle menu, then a small
heart steered through timed patterns of bones and beams. It plays with the
keyboard, the mouse, touch or a gamepad.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The faces are dependencies; Debian lets no package depend on an X font package, so the bitmap
# faces' package is recommended (apt installs it with the game unless told not to).
set(font_depends ${bw_font_packages})
set(font_recommends ${bw_font_packages})
list(FILTER font_depends EXCLUDE REGEX "^xfonts-")
list(FILTER font_recommends INCLUDE REGEX "^xfonts-")
string(REPLACE ";" ", " font_depends "${font_depends}")
string(REPLACE ";" ", " font_recommends "${font_recommends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${font_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${font_recommends}")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
