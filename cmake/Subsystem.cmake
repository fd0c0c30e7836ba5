# One static library per folder of src/, built from every .cpp in the folder except
# tests (*_test.cpp), fuzz targets (*_fuzz.cpp) and program entry points (*_main.cpp,
# main.cpp), which the folder's own CMakeLists adds. The tests of the folder form one
# GoogleTest executable, <name>_tests, which also links the test-support library of
# src/testing (splintra_testing).
#
#   splintra_subsystem(<name> [DEPS <other subsystems>...])
function(splintra_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources "")
  set(tests "")
  set(fuzzers "")
  foreach(f IN LISTS all_sources)
    get_filename_component(base ${f} NAME)
    if(base MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(base MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzzers ${f})
    elseif(base MATCHES "(^main|_main)\\.cpp$")
      # entry points are added by the folder's own CMakeLists
    else()
      list(APPEND sources ${f})
    endif()
  endforeach()

  set(lib splintra_${name})
  set(dep_libs "")
  foreach(d IN LISTS ARG_DEPS)
    list(APPEND dep_libs splintra_${d})
  endforeach()
  if(sources)
    add_library(${lib} STATIC ${sources})
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${lib} PUBLIC ${dep_libs})
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${lib} INTERFACE ${dep_libs})
  endif()

  if(SPLINTRA_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${lib} splintra_testing GTest::gmock GTest::gtest
                                                GTest::gmock_main)
    if(DEFINED SPLINTRA_TEST_LIBS_${name})
      target_link_libraries(${name}_tests PRIVATE ${SPLINTRA_TEST_LIBS_${name}})
    endif()
    gtest_discover_tests(${name}_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "SPLINTRA_BUILD_DIR=${CMAKE_BINARY_DIR};SPLINTRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      DISCOVERY_TIMEOUT 60)
  endif()

  if(SPLINTRA_FUZZ AND fuzzers)
    foreach(f IN LISTS fuzzers)
      get_filename_component(target ${f} NAME_WE)
      add_executable(${target} ${f})
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${target} PRIVATE ${lib})
    endforeach()
  endif()
endfunction()
