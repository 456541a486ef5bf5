# Runs GENERATOR into OUT and fails unless OUT is the table kept at TABLE.
execute_process(COMMAND ${GENERATOR} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${TABLE} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "${TABLE} is not what its generator writes now (${OUT}); "
                        "if the rules changed on purpose, copy that file over it")
endif()
