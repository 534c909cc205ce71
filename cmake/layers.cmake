# The program's layers, lowest first: the framework folders, then the game's. CMakeLists.txt links
# the game layers in this order and check_layers.cmake allows includes only down it.
set(bw_framework_layers runtime gfx audio platform)
set(bw_game_layers presentation core overworld battle boss)
