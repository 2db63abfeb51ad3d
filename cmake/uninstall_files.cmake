# cmake -DMANIFEST=install_manifest.txt -DFOLDERS=install_folders.txt -P uninstall_files.cmake:
# removes each file of MANIFEST (a link as a link, never what it points to), then each folder
# of FOLDERS that is empty by then, deepest first; a folder still holding anything stays.

# What to add to a file that cannot be removed: an install by another user (sudo cmake
# --install, most often) is taken back only by that user, and the manifest the install wrote
# belongs to the one who made it.
function(installer_hint out)
    execute_process(COMMAND stat -c %U -- "${MANIFEST}" OUTPUT_VARIABLE installer
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND id -un OUTPUT_VARIABLE me OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    set(hint "")
    if(installer AND NOT installer STREQUAL me)
        get_filename_component(build "${MANIFEST}" DIRECTORY)
        set(again "cmake --build ${build} --target uninstall")
        if(installer STREQUAL "root")
            set(hint ": the install was made by root; uninstall with sudo: sudo ${again}")
        else()
            set(hint ": the install was made by ${installer}; uninstall as ${installer}: ${again}")
        endif()
    endif()
    set(${out} "${hint}" PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (no cmake --install yet)")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file ${files})
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
        if(IS_SYMLINK "${file}" OR EXISTS "${file}")
            installer_hint(hint)
            message(FATAL_ERROR "Cannot remove ${file}${hint}")
        endif()
    endif()
endforeach()

if(EXISTS "${FOLDERS}")
    file(STRINGS "${FOLDERS}" folders)
    list(POP_FRONT folders place)
    # Longest first: a folder comes before its parents.
    set(keyed "")
    foreach(folder ${folders})
        string(LENGTH "${folder}" length)
        math(EXPR key "100000 + ${length}")
        list(APPEND keyed "${key}|${folder}")
    endforeach()
    list(SORT keyed ORDER DESCENDING)
    foreach(entry ${keyed})
        string(REGEX REPLACE "^[0-9]+\\|" "" folder "${entry}")
        # rmdir removes a folder only when it is empty, whatever it holds, hidden names too.
        if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
            execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE kept
                            OUTPUT_QUIET ERROR_QUIET)
            if(kept EQUAL 0)
                message(STATUS "Removing folder: ${folder}")
            endif()
        endif()
    endforeach()
    file(REMOVE "${FOLDERS}")
endif()
file(REMOVE "${MANIFEST}")
