# Copies the system font files the game uses beside the binary (fonts-unifont, fonts-dejavu-core,
# xfonts-wqy, fonts-arphic-ukai, fonts-wqy-zenhei).
file(MAKE_DIRECTORY ${DEST})
foreach(f /usr/share/fonts/opentype/unifont/unifont.otf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
          /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf /usr/share/fonts/X11/misc/wenquanyi_9pt.pcf
          /usr/share/fonts/X11/misc/wenquanyi_11pt.pcf
          /usr/share/fonts/X11/misc/wenquanyi_12pt.pcf /usr/share/fonts/truetype/arphic/ukai.ttc
          /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc)
  if(EXISTS ${f})
    file(COPY ${f} DESTINATION ${DEST})
  else()
    message(WARNING "font ${f} not found")
  endif()
endforeach()
