# quillo_add_library(NAME SOURCES ... LIBS ...)
# One static library per source folder; headers are included as "folder/file.h" from src/.
function(quillo_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# quillo_add_test(NAME SOURCES ... LIBS ...)
# Every test runs headless, with HOME and XDG_CONFIG_HOME pointed at a folder of its own inside
# the build tree, so no test can read or write the user's real settings or diary.
function(quillo_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set(home ${CMAKE_BINARY_DIR}/test-home/${name})
    file(MAKE_DIRECTORY ${home})
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${home})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;QT_LOGGING_RULES=qt.qpa.*=false"
        TIMEOUT 300)
endfunction()

# quillo_gzip(INPUT OUTPUT)
# Compresses a file at build time as Debian wants documentation compressed: at the best level
# and without the input's name and time, so that the same input always gives the same bytes.
# OUTPUT ends in ".gz"; the copy beside it without that ending is what gzip replaces.
function(quillo_gzip input output)
    find_program(QUILLO_GZIP gzip REQUIRED)
    string(REGEX REPLACE "\\.gz$" "" plain ${output})
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E copy ${input} ${plain}
        COMMAND ${QUILLO_GZIP} -9n --force ${plain}
        DEPENDS ${input}
        COMMENT "Compressing ${output}"
        VERBATIM)
endfunction()
