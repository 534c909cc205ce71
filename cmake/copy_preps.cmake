# Copies the prepared music (<score>.prep) a desktop build wrote, if any, beside the scores of the
# browser's data. cmake -DFROM=<desktop build>/assets/audio -DDEST=<data>/assets/audio -P copy_preps.cmake
file(GLOB preps ${FROM}/*.prep)
if(preps)
  file(COPY ${preps} DESTINATION ${DEST})
endif()
