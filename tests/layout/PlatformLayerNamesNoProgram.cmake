# The platform layer (vcl/: its body and every backend) serves whatever
# program is built on it, and names none: the name it signs its messages
# with and gives the window system comes from the build (PROGRAM_NAME). Left
# are the build's own settings for it and the entry points that the web page
# (web/boot.js) calls by name.
string(TOUPPER "${PROGRAM_NAME}" upper)
set(allowed "${upper}_DATADIR" "${upper}_RELATIVE_DATADIR" "${upper}_BACKEND"
    "${PROGRAM_NAME}_web_fire" "${PROGRAM_NAME}_web_help_link" "${PROGRAM_NAME}_web_help_problem")
# The name in any case: CMake's regular expressions have no case-blind mode.
set(pattern "")
string(LENGTH "${PROGRAM_NAME}" length)
math(EXPR last "${length} - 1")
foreach(i RANGE ${last})
    string(SUBSTRING "${PROGRAM_NAME}" ${i} 1 letter)
    string(TOUPPER "${letter}" big)
    string(TOLOWER "${letter}" small)
    string(APPEND pattern "[${big}${small}]")
endforeach()

file(GLOB_RECURSE sources ${SOURCE_DIR}/vcl/*.h ${SOURCE_DIR}/vcl/*.cpp)
set(offenders "")
foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "${pattern}")
    foreach(line ${lines})
        foreach(word ${allowed})
            string(REPLACE "${word}" "" line "${line}")
        endforeach()
        if(line MATCHES "${pattern}")
            list(APPEND offenders "${source}: ${line}")
        endif()
    endforeach()
endforeach()
if(offenders)
    string(REPLACE ";" "\n" offenders "${offenders}")
    message(FATAL_ERROR "the platform layer names the program:\n${offenders}")
endif()
