# The libraries that only the tests and the benchmarks use. Each of SPLINTRA_TESTS and
# SPLINTRA_BENCHMARKS is ON (the libraries are required: configuring stops, naming the
# Debian packages, when they are missing), OFF, or AUTO (used when found; a warning says
# what is left out when not). Afterwards both are plain ON or OFF for the rest of the build.
# The program itself needs none of them.

function(splintra_dependency_mode variable out)
  string(TOUPPER "${${variable}}" value)
  if(value STREQUAL "AUTO")
    set(${out} AUTO PARENT_SCOPE)
  elseif(${variable})
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

splintra_dependency_mode(SPLINTRA_TESTS _splintra_tests)
if(NOT _splintra_tests STREQUAL "OFF")
  find_package(GTest QUIET)
  if(GTest_FOUND AND TARGET GTest::gtest AND TARGET GTest::gmock AND TARGET GTest::gmock_main)
    set(SPLINTRA_TESTS ON)
    enable_testing()
    include(GoogleTest)
  else()
    set(_splintra_missing "GoogleTest and GoogleMock were not found (on Debian: apt-get install libgtest-dev libgmock-dev, or scripts/install-deps test as root)")
    if(_splintra_tests STREQUAL "ON")
      message(FATAL_ERROR "SPLINTRA_TESTS is ON, but ${_splintra_missing}. "
                          "Configure with -DSPLINTRA_TESTS=OFF to build the program alone.")
    endif()
    message(WARNING "${_splintra_missing}: the tests are left out; the program builds without them.")
    set(SPLINTRA_TESTS OFF)
  endif()
else()
  set(SPLINTRA_TESTS OFF)
endif()

# Google Benchmark is needed by keys_bench and presenter_bench; engine_bench needs nothing.
set(SPLINTRA_BENCHMARK_LIBRARY_TARGETS keys_bench presenter_bench)
splintra_dependency_mode(SPLINTRA_BENCHMARKS _splintra_benchmarks)
set(SPLINTRA_BENCHMARK_LIBRARY_MISSING OFF)
if(NOT _splintra_benchmarks STREQUAL "OFF")
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    set(_splintra_missing "Google Benchmark was not found (on Debian: apt-get install libbenchmark-dev, or scripts/install-deps test as root)")
    if(_splintra_benchmarks STREQUAL "ON")
      message(FATAL_ERROR "SPLINTRA_BENCHMARKS is ON, but ${_splintra_missing}. "
                          "Configure with -DSPLINTRA_BENCHMARKS=AUTO to build engine_bench alone.")
    endif()
    list(JOIN SPLINTRA_BENCHMARK_LIBRARY_TARGETS " and " _splintra_names)
    message(WARNING "${_splintra_missing}: ${_splintra_names} are left out.")
    set(SPLINTRA_BENCHMARK_LIBRARY_MISSING ON)
  endif()
  set(SPLINTRA_BENCHMARKS ON)
else()
  set(SPLINTRA_BENCHMARKS OFF)
endif()

# A benchmark left out for want of Google Benchmark is still a target, one that fails
# saying why, so that building it by name never ends in "No rule to make target".
function(splintra_stand_in_benchmarks)
  if(NOT SPLINTRA_BENCHMARK_LIBRARY_MISSING)
    return()
  endif()
  foreach(target IN LISTS SPLINTRA_BENCHMARK_LIBRARY_TARGETS)
    if(NOT TARGET ${target})
      add_custom_target(${target}
        COMMAND ${CMAKE_COMMAND} -E echo
                "${target} needs Google Benchmark: apt-get install libbenchmark-dev, then configure again"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
    endif()
  endforeach()
endfunction()
