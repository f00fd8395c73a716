# Fails when a file under SOURCE_ROOT includes a header of a layer above its
# own. Run by every build (the vw_layers target) and by a test on planted
# trees: cmake -DSOURCE_ROOT=<src> -P CheckLayers.cmake
#
# Each layer folder (relative to SOURCE_ROOT) and the layers its files may
# include besides their own; a folder inside another (platform/qt) is a
# layer of its own. Files outside every layer (main.cpp) may include
# anything; an include that names no layer (<vector>, "msc/msc.h") is left
# alone. A path with ".." is refused, since it could climb around the table.
# A quoted include counts both from the including file's folder and from
# SOURCE_ROOT, as the compiler looks in both.
cmake_minimum_required(VERSION 3.25)

set(VW_LAYERS base platform platform/qt app synthesis)
set(VW_MAY_INCLUDE_base "")
set(VW_MAY_INCLUDE_platform base)
set(VW_MAY_INCLUDE_platform/qt base platform)
# app/ and synthesis/ are one target, the program's routines, split by role:
# app/app.h declares the routines of both, so synthesis/ includes app/, and
# app/ reaches synthesis/ through it alone.
set(VW_MAY_INCLUDE_app base platform)
set(VW_MAY_INCLUDE_synthesis base platform app)

if(NOT IS_DIRECTORY "${SOURCE_ROOT}")
    message(FATAL_ERROR "CheckLayers: SOURCE_ROOT \"${SOURCE_ROOT}\" is not a folder")
endif()

# The layer a path (relative to SOURCE_ROOT) lies in: the longest layer
# folder it starts with, or "" for none.
function(vw_layer_of path out)
    set(found "")
    foreach(layer IN LISTS VW_LAYERS)
        string(LENGTH "${layer}/" length)
        string(SUBSTRING "${path}" 0 ${length} head)
        string(LENGTH "${found}" foundLength)
        if(head STREQUAL "${layer}/" AND length GREATER foundLength)
            set(found "${layer}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_ROOT}" "${SOURCE_ROOT}/*.h" "${SOURCE_ROOT}/*.cpp")
set(refused "")
foreach(file IN LISTS files)
    vw_layer_of("${file}" own)
    if(own STREQUAL "")
        continue()
    endif()
    file(STRINGS "${SOURCE_ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
        if(included MATCHES "(^|/)\\.\\.(/|$)")
            list(APPEND refused "${file} includes ${included}: a path that climbs")
            continue()
        endif()
        # A quoted include is looked for beside the including file before
        # the include roots, so "qt/x.h" from platform/ reaches platform/qt.
        set(candidates "${included}")
        if(line MATCHES "\"")
            get_filename_component(folder "${file}" DIRECTORY)
            if(folder)
                list(APPEND candidates "${folder}/${included}")
            endif()
        endif()
        foreach(candidate IN LISTS candidates)
            vw_layer_of("${candidate}" target)
            if(target STREQUAL "" OR target STREQUAL own OR target IN_LIST VW_MAY_INCLUDE_${own})
                continue()
            endif()
            set(allowed ${own} ${VW_MAY_INCLUDE_${own}})
            list(JOIN allowed ", " allowed)
            list(APPEND refused "${file} includes ${included}: ${own} may include only ${allowed}")
            break()
        endforeach()
    endforeach()
endforeach()

if(refused)
    list(JOIN refused "\n  " text)
    message(FATAL_ERROR "Includes that point up the layers:\n  ${text}")
endif()
