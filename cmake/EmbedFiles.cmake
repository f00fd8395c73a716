# vw_embed_files(target files...) makes a static library holding each file's
# bytes, found at run time through EmbeddedFile("name.ext"). The source is
# regenerated only when a file or the generator script changes, so a
# reconfigure alone rebuilds nothing.
set(VW_EMBED_FILES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFilesScript.cmake)

function(vw_embed_files target)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
    add_custom_command(OUTPUT ${generated}
        COMMAND ${CMAKE_COMMAND} "-DFILES=${ARGN}" -DOUT=${generated} -P ${VW_EMBED_FILES_SCRIPT}
        DEPENDS ${ARGN} ${VW_EMBED_FILES_SCRIPT} VERBATIM)
    add_library(${target} STATIC ${generated})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
