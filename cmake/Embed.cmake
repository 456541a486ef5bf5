# kestavin_embed(<target> <file> <symbol>): compiles <file>'s bytes into
# <target> as `extern const char <symbol>[]` and `<symbol>_size`, so that the
# program carries its resources and needs no folder of its own to start.
function(kestavin_embed target file symbol)
    get_filename_component(abs ${file} ABSOLUTE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DSYMBOL=${symbol}
                -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
        DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()
