# qv_module(<name> SOURCES ... DEPS ...): one static library per module, linked as qv::<name>.
function(qv_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(qv_${name} STATIC ${ARG_SOURCES})
    add_library(qv::${name} ALIAS qv_${name})
    target_include_directories(qv_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(qv_${name} PUBLIC ${ARG_DEPS})
endfunction()

# qv_test(<name> SOURCES ... DEPS ... [ALONE <gtest filter>]): a GoogleTest executable registered with
# CTest. Tests matching ALONE measure time under load they make themselves and run with nothing beside them.
function(qv_test name)
    cmake_parse_arguments(ARG "" "ALONE" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qv_test_support GTest::gtest_main GTest::gmock)
    if(ARG_ALONE)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_ALONE}" TEST_LIST ${name}_SHARED
            PROPERTIES LABELS unit)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_ALONE}" TEST_LIST ${name}_ALONE
            PROPERTIES LABELS unit RUN_SERIAL TRUE)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
    endif()
endfunction()

# qv_benchmark(<name> SOURCES ... DEPS ...): a Google Benchmark executable (not run by CTest).
function(qv_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qv_test_support benchmark::benchmark)
endfunction()
