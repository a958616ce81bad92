# Tests: GoogleTest binaries registered with CTest case by case.
if(KV_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  find_package(Threads REQUIRED)

  # The image is staged once before the tests that load anything from it.
  add_test(NAME stage_image
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DIMAGE_DIR=${KV_IMAGE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/StageImage.cmake)
  set_tests_properties(stage_image PROPERTIES FIXTURES_SETUP kv_image)
endif()

# kv_add_gtest(<name> SOURCES ... [LIBS ...] [IMAGE]) — IMAGE: the test starts a
# simulated handset from the staged image.
function(kv_add_gtest name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "IMAGE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # kv_test_main (testing/) is the main: it clears the caller's environment.
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock kv_test_main Threads::Threads)
  set(props ENVIRONMENT "KV_IMAGE=${KV_IMAGE_DIR}")
  if(NOT KV_SANITIZE STREQUAL "none")
    # The sanitizers intercept dlopen: a library opened by name is then looked
    # up from the sanitizer's runtime, not from the run path of the code that
    # opened it. The tests name the folders those run paths lead to: the
    # build's libraries and the image's vendor libraries.
    list(APPEND props ENVIRONMENT_MODIFICATION
         "LD_LIBRARY_PATH=set:${CMAKE_BINARY_DIR}/lib:${KV_IMAGE_DIR}/vendor/${KV_LIBDIR}")
  endif()
  if(T_IMAGE)
    list(APPEND props FIXTURES_REQUIRED kv_image)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# Under a handset ABI build the tests run in qemu-user; a test that needs what
# the emulated target cannot have here (a JVM) checks KV_UNDER_EMULATOR and
# calls GTEST_SKIP() with the reason.
if(CMAKE_CROSSCOMPILING)
  add_compile_definitions(KV_UNDER_EMULATOR=1)
endif()

# kv_add_export_check(<test> <target> [DEMANGLE] [EXACT] [EXPECTED entries...]
#                     [OPTIONAL names...] [ABSENT names...] [REQUIRED names...]
#                     [PREFIXES prefixes...]): a test of the defined dynamic
# symbols of a library or program (cmake/check_exports.cmake says what each
# list checks).
function(kv_add_export_check test target)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(E "DEMANGLE;EXACT" "" "EXPECTED;OPTIONAL;ABSENT;REQUIRED;PREFIXES" ${ARGN})
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${target}>
            -DDEMANGLE=${E_DEMANGLE} -DEXACT=${E_EXACT} "-DEXPECTED=${E_EXPECTED}"
            "-DOPTIONAL=${E_OPTIONAL}" "-DABSENT=${E_ABSENT}"
            "-DREQUIRED=${E_REQUIRED}" "-DPREFIXES=${E_PREFIXES}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
endfunction()

# kv_add_link_check(<test> <target> ALLOWED names...): a test that every library
# the built file needs is one of ALLOWED (cmake/check_needed.cmake).
function(kv_add_link_check test target)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(L "" "" "ALLOWED" ${ARGN})
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DFILE=$<TARGET_FILE:${target}>
            "-DALLOWED=${L_ALLOWED}" -P ${PROJECT_SOURCE_DIR}/cmake/check_needed.cmake)
endfunction()
