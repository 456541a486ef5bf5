# The installed program reads no environment variable of its own and writes
# no file for measurements: those counters live in the benchmark's build
# (bench/CountedMain.cpp). A name of our own in the program's bytes would be
# a setting it looks up.
file(STRINGS ${PROGRAM} hits REGEX "KESTAVIN_[A-Z_]+")
if(hits)
    string(REPLACE ";" "\n" hits "${hits}")
    message(FATAL_ERROR "the program carries settings of its own:\n${hits}")
endif()
