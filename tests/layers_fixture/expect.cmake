# Runs the layer check over this folder: each hole must be named, and nothing that points down.
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_CURRENT_LIST_DIR} -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE out OUTPUT_VARIABLE out2)
string(APPEND out "${out2}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with upward includes")
endif()
foreach(want
    "core/reaches_up.cpp: #include \"boss/vesk.h\""
    "core/angle_up.cpp: #include <boss/vesk.h>"
    "battle/sees_platform.cpp: #include \"platform/window.h\""
    "boss/sdl_direct.cpp: #include <SDL.h>"
    "runtime/knows_the_game.h: #include \"core/flag.h\""
    "runtime/sees_platform.cpp: #include \"platform/window.h\""
    "gfx/sees_runtime.cpp: #include \"runtime/api.h\""
    "audio/sees_gfx.cpp: #include \"gfx/image.h\"")
  string(FIND "${out}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "not named: ${want}\n${out}")
  endif()
endforeach()
string(FIND "${out}" "reaches_down" at)
if(at GREATER_EQUAL 0)
  message(FATAL_ERROR "an include that points down was refused:\n${out}")
endif()
message(STATUS "every hole named")
