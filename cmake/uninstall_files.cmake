# cmake -DMANIFEST=install_manifest.txt -DFOLDERS=install_folders.txt -P uninstall_files.cmake:
# removes each file of MANIFEST (a link as a link, never what it points to), brings the MIME
# database under MIME_DIR (relative to the prefix) up to date with UPDATE_MIME_DATABASE and the
# desktop entries' cache in APPLICATIONS_DIR with UPDATE_DESKTOP_DATABASE, then removes each
# folder of FOLDERS that is empty by then, deepest first; a folder still holding anything stays.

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

set(folders "")
set(place "")
if(EXISTS "${FOLDERS}")
    file(STRINGS "${FOLDERS}" folders)
    list(POP_FRONT folders place)
endif()

# The prefix's MIME database, which the install updated from the package files in its
# packages/ folder: made again from those left, or, when none is left in a folder the install
# made, removed, so that the folder goes with the others.
set(mime "${place}/${MIME_DIR}")
if(MIME_DIR AND place AND IS_DIRECTORY "${mime}")
    file(GLOB left "${mime}/packages/*")
    list(FIND folders "${mime}" made)
    if(NOT left AND NOT made EQUAL -1)
        file(GLOB generated LIST_DIRECTORIES true "${mime}/*")
        list(REMOVE_ITEM generated "${mime}/packages")
        if(generated)
            message(STATUS "Removing the MIME database: ${mime}")
            file(REMOVE_RECURSE ${generated})
        endif()
    elseif(UPDATE_MIME_DATABASE)
        message(STATUS "Updating the MIME database: ${mime}")
        execute_process(COMMAND "${UPDATE_MIME_DATABASE}" "${mime}" OUTPUT_QUIET ERROR_QUIET)
        # It leaves the folder of a media type (application/, image/) whose last type went
        # with the install's package file, empty.
        file(GLOB media LIST_DIRECTORIES true "${mime}/*")
        list(REMOVE_ITEM media "${mime}/packages")
        foreach(folder ${media})
            if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
                execute_process(COMMAND rmdir -- "${folder}" OUTPUT_QUIET ERROR_QUIET)
            endif()
        endforeach()
    endif()
endif()

# The cache of the prefix's desktop entries, which the install made or updated: made again
# from the entries left (the player's own), or, when none is left, removed, since it would index
# nothing and keep the folder from going.
set(applications "${place}/${APPLICATIONS_DIR}")
if(APPLICATIONS_DIR AND place AND EXISTS "${applications}/mimeinfo.cache")
    file(GLOB_RECURSE entries "${applications}/*.desktop")
    if(NOT entries)
        message(STATUS "Removing the desktop database: ${applications}/mimeinfo.cache")
        file(REMOVE "${applications}/mimeinfo.cache")
    elseif(UPDATE_DESKTOP_DATABASE)
        message(STATUS "Updating the desktop database: ${applications}")
        execute_process(COMMAND "${UPDATE_DESKTOP_DATABASE}" "${applications}" OUTPUT_QUIET
                        ERROR_QUIET)
    endif()
endif()

if(EXISTS "${FOLDERS}")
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
