# A browser test file that leaves something open, or whose test never ends,
# is ended by the harness in bounded time, with what was left open named:
#   cmake -DNODE=<node> -DFIXTURE=<fixtures/stuck.mjs> -P StuckFileEnds.cmake
foreach(case "left-open;120;node was still held after the last test; still open, now ended: the server at"
             "hangs;5;the test file ran over 5 s; still open, now ended: the server at")
    list(GET case 0 mode)
    list(GET case 1 limit)
    list(GET case 2 reason)
    string(TIMESTAMP start "%s")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env KESTAVIN_WEB_FILE_SECONDS=${limit} ${NODE} ${FIXTURE} ${mode}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 90)
    string(TIMESTAMP end "%s")
    math(EXPR seconds "${end} - ${start}")
    if(status EQUAL 0 OR NOT status MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${mode}: the file was not ended as failed (status ${status}, ${seconds} s):\n${out}${err}")
    endif()
    string(FIND "${err}" "${reason}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${mode}: the file did not say '${reason}':\n${out}${err}")
    endif()
    message(STATUS "${mode}: ended after ${seconds} s, with: ${reason}")
endforeach()
