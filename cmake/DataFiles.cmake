# The data files' names as data/data_files.h holds them, and the settings lines' keys as
# data/settings_schema.h holds them, for what is not C++: the install of the shipped data, the
# launcher, the service's instance script and the scripts.
#   BUKVOMES_DATA_FILES            the names, in the order the header defines them
#   BUKVOMES_DATA_FILE_NAMES       the same, separated by spaces, for a shell's for loop
#   BUKVOMES_DATA_FILE_<ROLE>      each by its role: DICTIONARY, WORD_LIST, SCORES, SETTINGS, ...
#   <build>/data_files.sh          sets data_files to the names, for a shell script to source
#   BUKVOMES_SETTINGS_KEY_<LINE>   each settings line's key by its name there: CHANNEL, PORT, ...
function(bukvomes_read_data_files)
    set(header ${PROJECT_SOURCE_DIR}/data/data_files.h)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(READ ${header} text)
    set(space "[ \t\r\n]")
    string(REGEX MATCHALL "constexpr${space}+const char\\*${space}+k[A-Za-z]+${space}*=${space}*\"[^\"]*\""
        entries "${text}")
    if(NOT entries)
        message(FATAL_ERROR "${header} defines no data file the build can read: each is one "
            "`inline constexpr const char* kRole = \"name\";` there")
    endif()

    set(names)
    set(script "# The data files of the working folder, as data/data_files.h names them.\n")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^constexpr${space}+const char\\*${space}+k([A-Za-z]+).*\"([^\"]*)\"$" "\\1;\\2"
            pair "${entry}")
        list(GET pair 0 role)
        list(GET pair 1 name)
        if(NOT name MATCHES "^[A-Za-z0-9._-]+$")
            message(FATAL_ERROR "${header}: \"${name}\" is no name the scripts can hold")
        endif()
        string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" role "${role}")
        string(TOUPPER "${role}" upper)
        set(BUKVOMES_DATA_FILE_${upper} ${name} PARENT_SCOPE)
        list(APPEND names ${name})
    endforeach()
    list(JOIN names " " joined)
    string(APPEND script "data_files='${joined}'\n")
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/data_files.sh CONTENT "${script}" @ONLY)
    set(BUKVOMES_DATA_FILES ${names} PARENT_SCOPE)
    set(BUKVOMES_DATA_FILE_NAMES ${joined} PARENT_SCOPE)
endfunction()
bukvomes_read_data_files()

function(bukvomes_read_settings_keys)
    set(header ${PROJECT_SOURCE_DIR}/data/settings_schema.h)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(READ ${header} text)
    # The lines' names in the order of their numbers, and the keys in the table's order.
    string(REGEX MATCH "enum Line[^{]*{([^}]*)}" lines "${text}")
    string(REGEX MATCHALL "k[A-Za-z]+" names "${CMAKE_MATCH_1}")
    list(REMOVE_ITEM names kLineCount)
    string(REGEX MATCHALL "{\"[^\"]*\", Type::" entries "${text}")
    list(LENGTH names lineCount)
    list(LENGTH entries keyCount)
    if(lineCount EQUAL 0 OR NOT lineCount EQUAL keyCount)
        message(FATAL_ERROR "${header}: ${lineCount} line names but ${keyCount} keys the build "
            "can read; each line is one `{\"Key=\", Type::...` row of kLines")
    endif()
    foreach(name key IN ZIP_LISTS names entries)
        string(REGEX REPLACE "^{\"([^\"]*)\".*" "\\1" key "${key}")
        string(REGEX REPLACE "^k" "" name "${name}")
        string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" name "${name}")
        string(TOUPPER "${name}" upper)
        set(BUKVOMES_SETTINGS_KEY_${upper} "${key}" PARENT_SCOPE)
    endforeach()
endfunction()
bukvomes_read_settings_keys()
