# The uninstall target: cmake --build BUILD --target uninstall removes every file the last
# cmake --install of BUILD made (install_manifest.txt, which holds the font link too: the
# install code that makes it adds it there), then the folders that install made, when they
# are empty. The install writes those folders to install_folders.txt before its first file:
# of each folder in life_install_folders (relative to the prefix), the ones missing then,
# with their missing parents up to the first that exists. A second install into the same
# place keeps the folders the first one made. The MIME database the install updated is made
# again without the install's types, or removed with the folder the install made for it; the
# desktop entries' cache likewise.
set(life_folders_record ${CMAKE_BINARY_DIR}/install_folders.txt)
install(CODE "
    set(top \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(made \"\")
    if(EXISTS \"${life_folders_record}\")
        file(STRINGS \"${life_folders_record}\" record)
        list(POP_FRONT record place)
        if(place STREQUAL top)
            set(made \${record})
        endif()
    endif()
    foreach(folder ${life_install_folders})
        set(path \"\${top}/\${folder}\")
        while(NOT IS_DIRECTORY \"\${path}\" AND NOT EXISTS \"\${path}\")
            list(APPEND made \"\${path}\")
            get_filename_component(path \"\${path}\" DIRECTORY)
        endwhile()
    endforeach()
    list(REMOVE_DUPLICATES made)
    string(REPLACE \";\" \"\\n\" lines \"\${top};\${made}\")
    file(WRITE \"${life_folders_record}\" \"\${lines}\\n\")
")

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -DFOLDERS=${life_folders_record} -DMIME_DIR=${life_mime_dir}
            -DUPDATE_MIME_DATABASE=${LIFE_UPDATE_MIME_DATABASE}
            -DAPPLICATIONS_DIR=${life_applications_dir}
            -DUPDATE_DESKTOP_DATABASE=${LIFE_UPDATE_DESKTOP_DATABASE}
            -P ${CMAKE_CURRENT_LIST_DIR}/uninstall_files.cmake
    COMMENT "Removing what the last install made"
    VERBATIM)
