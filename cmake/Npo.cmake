# Helpers shared by every library folder.
#
# npo_add_library(NAME [GUI] [DEPS lib...])
#   One static, position-independent library made of every source below the
#   calling folder, except its tests/ and bench/ folders. Includes are written
#   relative to libs/ ("TavoCore/qt/PConfig.h"). DEPS names outside libraries
#   only (Qt, zlib, ...): our own libraries always meet in the one whole-archive
#   link of libnpordoscope.so, and a static dependency between two of them
#   would put one of them into that link twice. GUI marks a library whose
#   test program needs a QApplication (and so a display).
#
# The shared library libnpordoscope.so links every library registered here
# whole-archive, so static registrars survive; the test programs link that
# shared library.

set_property(GLOBAL PROPERTY NPO_LIBRARIES "")

# The moc step of a target runs only when a file it already knew changed, so a
# header that arrives with a merge or a checkout would never be moc'ed. When
# the glob finds another set of files, drop the step's stamp so it runs again.
function(npo_autogen_follows_sources target bindir srcs)
  set(list_file "${bindir}/${target}_sources.txt")
  set(old "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" old)
  endif()
  if(NOT old STREQUAL "${srcs}")
    file(WRITE "${list_file}" "${srcs}")
    file(REMOVE "${bindir}/${target}_autogen/timestamp")
  endif()
endfunction()
set_property(GLOBAL PROPERTY NPO_TEST_DIRS "")

function(npo_add_library name)
  cmake_parse_arguments(A "GUI" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.c"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  list(FILTER srcs EXCLUDE REGEX "/(tests|bench)/")
  if(NOT srcs)
    # A folder whose code has not arrived yet: nothing to link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/libs" "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/libs" "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  npo_autogen_follows_sources(${name} "${CMAKE_CURRENT_BINARY_DIR}" "${srcs}")
  set_property(GLOBAL APPEND PROPERTY NPO_LIBRARIES ${name})
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    set_property(GLOBAL APPEND PROPERTY NPO_TEST_DIRS "${name}|${CMAKE_CURRENT_SOURCE_DIR}/tests|${A_GUI}")
  endif()
endfunction()

# One GoogleTest program per library, from the library's tests/ folder, linked
# against libnpordoscope.so. Fixtures in tests/data are reachable through the
# NPO_TEST_DATA definition.
function(npo_add_library_tests)
  get_property(dirs GLOBAL PROPERTY NPO_TEST_DIRS)
  foreach(entry IN LISTS dirs)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 lib)
    list(GET parts 1 dir)
    list(GET parts 2 gui)
    file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(FILTER tsrcs EXCLUDE REGEX "/data/")
    if(NOT tsrcs)
      continue()
    endif()
    set(exe test_${lib})
    add_executable(${exe} ${tsrcs} "${PROJECT_SOURCE_DIR}/cmake/testmain.cpp")
    set_target_properties(${exe} PROPERTIES AUTOMOC ON AUTORCC ON)
    npo_autogen_follows_sources(${exe} "${CMAKE_CURRENT_BINARY_DIR}" "${tsrcs}")
    target_include_directories(${exe} PRIVATE "${dir}")
    target_compile_definitions(${exe} PRIVATE
      NPO_TEST_DATA="${dir}/data"
      NPO_SHARED_MODELS="${PROJECT_SOURCE_DIR}/../shared/models"
      NPO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      $<$<BOOL:${gui}>:NPO_TEST_GUI>)
    target_link_libraries(${exe} PRIVATE npordoscope GTest::gtest GTest::gmock Qt6::Test)
    # Leaks inside system libraries (dbus, fontconfig, Mesa) are suppressed
    # for every run, not only through tools/test.
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp")
  endforeach()
endfunction()
