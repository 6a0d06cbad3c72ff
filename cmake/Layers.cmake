# Each layer of ferrand is a static library made of every .cpp in its folder,
# so adding a source file needs no edit here.
function(ferrand_add_layer name dir)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    if(NOT sources)
        # A layer of headers only (or not written yet) still carries its include path and links.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARGN})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# One GoogleTest program per test folder, made of every .cpp in it.
function(ferrand_add_tests name dir)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARGN} ferrand_test_main GTest::gtest)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    # Test sources are short and their headers (GoogleTest, JSON, the layers') long: compiled
    # a few to one unit, they take less than half the time. Helpers of different files
    # therefore need different names, even in unnamed namespaces.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
    if(FERRAND_SANITIZE)
        # Test bodies are mostly assertion macros; instrumented, they build a fifth faster
        # unoptimised, and their own speed matters to no test.
        target_compile_options(${name} PRIVATE -O0)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${FERRAND_TEST_LISTING_WAIT}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

include(GoogleTest)
# CTest lists each test program's tests as a run starts. Listing takes a fraction of a
# second, but on a busy machine it took over the 5 s CTest allows by default, which
# failed the whole run; the bound only guards against a program that hangs while listing.
set(FERRAND_TEST_LISTING_WAIT 120)
