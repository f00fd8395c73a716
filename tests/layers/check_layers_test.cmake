# The layer check (cmake/CheckLayers.cmake) on small planted trees: every
# upward include is refused with the file and the include named, includes
# that point down or leave the layers are let through, and the real tree
# passes. Run by ctest:
#   cmake -DCHECK=<CheckLayers.cmake> -DSOURCE_ROOT=<src> -DWORK=<scratch> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

# name | file planted (relative to the tree) | its include line | refused?
set(cases
    "the pure layer reaches the routines|base/wave_image.cpp|#include \"app/app.h\"|refused"
    "the pure layer reaches the platform|base/sound_file_name.h|#include \"platform/platform.h\"|refused"
    "the pure layer climbs by a relative path|base/wave_chunks.cpp|#include \"../app/controls.h\"|refused"
    "the platform reaches the Qt widgets|platform/files.cpp|#include \"platform/qt/qt_platform.h\"|refused"
    "the platform reaches the Qt widgets from its own folder|platform/files.cpp|#include \"qt/qt_platform.h\"|refused"
    "the Qt widgets reach the routines|platform/qt/qt_program.cpp|#  include <app/app.h>|refused"
    "a routine reaches the Qt widgets|synthesis/login.cpp|#include \"platform/qt/qt_platform.h\"|refused"
    "the window handlers reach the Qt widgets|app/program.cpp|#include \"platform/qt/qt_program.h\"|refused"
    "the window handlers reach into the synthesis routines|app/program.cpp|#include \"synthesis/session.h\"|refused"
    "the Qt widgets include the platform and the pure layer|platform/qt/qt_platform.cpp|#include \"platform/platform.h\"\n#include \"base/wave_image.h\"|accepted"
    "a routine includes the window handlers' header|synthesis/audio_collection.cpp|#include \"app/app.h\"|accepted"
    "headers outside every layer|base/text_encoding.cpp|#include <iconv.h>\n#include \"msc/msc.h\"|accepted"
    "main.cpp includes anything|main.cpp|#include \"app/app.h\"\n#include \"platform/qt/qt_program.h\"|accepted"
)

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 include)
    list(GET fields 3 expected)
    math(EXPR index "${index} + 1")
    set(tree "${WORK}/${index}")
    file(REMOVE_RECURSE "${tree}")
    string(REPLACE "\\n" "\n" include "${include}")
    file(WRITE "${tree}/${file}" "#include <vector>\n${include}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${tree} -P ${CHECK}
                    RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_QUIET)
    if(expected STREQUAL "refused")
        if(result EQUAL 0)
            list(APPEND failures "${name}: not refused")
        elseif(NOT output MATCHES "${file} includes")
            list(APPEND failures "${name}: refused without naming ${file}: ${output}")
        endif()
    elseif(NOT result EQUAL 0)
        list(APPEND failures "${name}: refused: ${output}")
    endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -P ${CHECK}
                RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_QUIET)
if(NOT result EQUAL 0)
    list(APPEND failures "the program's own tree: ${output}")
endif()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Layer check:\n  ${text}")
endif()
