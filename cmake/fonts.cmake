# The faces the game reads from its fonts/ folder. Each is a link to the file a Debian font package
# installs (the game ships no font of its own): name in fonts/, the system's file, its package.
set(bw_fonts
  "unifont.otf|/usr/share/fonts/opentype/unifont/unifont.otf|fonts-unifont"
  "DejaVuSans.ttf|/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf|fonts-dejavu-core"
  "DejaVuSansMono.ttf|/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf|fonts-dejavu-core"
  "wenquanyi_9pt.pcf|/usr/share/fonts/X11/misc/wenquanyi_9pt.pcf|xfonts-wqy"
  "wenquanyi_11pt.pcf|/usr/share/fonts/X11/misc/wenquanyi_11pt.pcf|xfonts-wqy"
  "wenquanyi_12pt.pcf|/usr/share/fonts/X11/misc/wenquanyi_12pt.pcf|xfonts-wqy"
  "ukai.ttc|/usr/share/fonts/truetype/arphic/ukai.ttc|fonts-arphic-ukai"
  "wqy-zenhei.ttc|/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc|fonts-wqy-zenhei")

set(bw_font_names "")
set(bw_font_packages "")
foreach(entry ${bw_fonts})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 2 package)
  list(APPEND bw_font_names ${name})
  list(APPEND bw_font_packages ${package})
endforeach()
list(REMOVE_DUPLICATES bw_font_packages)
