#pragma once
// F12: the picture as the player sees it, kept as PNG files in screenshots/ in the work folder.
#include <string>

// Asks for a shot of the frame (or paused tick) now running; it is written once it is finished.
void Screenshot_Request();
// Writes a shot asked for: the 640 x 480 game image, and with the border on also the window's
// frame around it ("-window" in its name). Answers the game image's file, or "" when none was
// asked for or it could not be written (a caption and a console line say which).
std::string Screenshot_TakePending();
