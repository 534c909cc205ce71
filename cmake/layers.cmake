# The program's layers, lowest first, written once: CMakeLists.txt links them in this order and
# check_layers.cmake lets a source include only its own layer and the ones it may see.
#
# Framework: base (header-only, seen by all), then gfx and audio (beside each other), then runtime,
# then platform, the only layer with the SDL backend.
set(bw_framework_layers base gfx audio runtime platform)
set(bw_sees_base "")
set(bw_sees_gfx base)
set(bw_sees_audio base)
set(bw_sees_runtime base gfx audio)
set(bw_sees_platform base gfx audio runtime)
# The game, lowest first: each sees the framework below platform and the game layers before it.
set(bw_game_layers presentation core overworld battle boss)
set(bw_game_sees base gfx audio runtime)
# app (main and the browser entry) sees everything; only platform and app may include SDL.
set(bw_sdl_layers platform app)
