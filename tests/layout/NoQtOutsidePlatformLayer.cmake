# No Qt header or type outside the platform layer's Qt backend (vcl/qt/):
# not in model/, render/, ui/ or the programs built on them, and not in the
# platform layer's shared body or its other backends, so that the body
# builds for any backend.
set(folders model render ui tools soak fuzz vcl)
set(offenders "")
foreach(folder ${folders})
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "^${SOURCE_DIR}/vcl/qt/")
    foreach(source ${sources})
        file(STRINGS ${source} hits REGEX "#include[ \t]*<Q[A-Za-z]|\\bQ[A-Z][A-Za-z]+::|\\bQt::")
        if(hits)
            list(APPEND offenders "${source}: ${hits}")
        endif()
    endforeach()
endforeach()
if(offenders)
    string(REPLACE ";" "\n" offenders "${offenders}")
    message(FATAL_ERROR "Qt outside the platform layer's Qt backend:\n${offenders}")
endif()
