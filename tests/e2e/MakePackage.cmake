# Makes the Debian package afresh for the tests that unpack it: what
# `make package` makes, in a folder of the tests' own, built under the umask
# UMASK.
unset(ENV{DESTDIR})
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND sh -c "umask ${UMASK} && exec \"$@\"" sh ${CPACK} --config ${CONFIG} -B ${OUT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${status}")
endif()
