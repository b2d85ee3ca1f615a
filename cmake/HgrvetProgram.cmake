# The programs of the release and what they share: the version header, the
# `programs` target, and hgrvet_program(), the one call that makes an
# executable part of the release.

# The generated version header: HGRVET_VERSION, from project(... VERSION).
# A tool's --version prints "<program> " HGRVET_VERSION; link hgrvet_version
# to the library that holds the text.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/hgrvet_version.h @ONLY)
add_library(hgrvet_version INTERFACE)
target_include_directories(hgrvet_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The Windows programs carry a resource script each (their manifest and
# version), compiled by windres with MinGW, rc with MSVC.
if(WIN32)
  enable_language(RC)
endif()

# Every program and its manual page; make demo, make install and make dist
# build this target only, never the tests.
add_custom_target(programs)

# The install does not build everything first: `programs` is what it needs,
# and building the tests would make GoogleTest a need of every install.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Where the release puts things. Linux: the usual tree under the prefix. Windows
# (the zip archive): the programs at the top, beside READ-ME-FIRST.txt.
if(WIN32)
  set(HGRVET_INSTALL_BINDIR .)
else()
  include(GNUInstallDirs)
  set(HGRVET_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()

# hgrvet_program(<name> SOURCES <file>... [LIBRARIES <target>...]
#                [SUMMARY "<one line>"] [MAN <page.1.in>] [DESCRIPTION "<one line>"])
#
# Builds the executable <name> into the top of the build folder, beside the
# other programs (build/release/<name>), linked statically with MinGW and in
# Linux release builds (HGRVET_STATIC); adds it
# to `programs`; installs it into bin/ (the top of the Windows archive); and
# gives it a manual page <name>.1. With MAN, the page is that hand-written file
# with @PROJECT_VERSION@ filled in; without it, the page is generated from the
# program's --help and --version output (cmake/help2man.cmake), under the
# name line "<name> - <SUMMARY>", so page and --help cannot disagree.
# On Windows the .exe carries an application manifest (longPathAware, run as
# the invoker) and a version resource whose file description is DESCRIPTION
# (default: SUMMARY), so that Explorer's Properties and installers show what
# the file is (cmake/windows/program.rc.in, program.manifest.in). The active
# code page is left the system's: the programs read the user's ANSI files in
# it (a manifest's cells, names typed at hgrvet's console).
function(hgrvet_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUMMARY;MAN;DESCRIPTION" "SOURCES;LIBRARIES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "hgrvet_program(${name}): SOURCES is required")
  endif()
  if(NOT arg_MAN AND NOT arg_SUMMARY)
    message(FATAL_ERROR "hgrvet_program(${name}): give SUMMARY (for the page made from --help) or MAN")
  endif()
  if(WIN32)
    set(HGRVET_RC_NAME ${name})
    set(HGRVET_RC_DESCRIPTION "${arg_DESCRIPTION}")
    if(NOT HGRVET_RC_DESCRIPTION)
      set(HGRVET_RC_DESCRIPTION "${arg_SUMMARY}")
    endif()
    set(HGRVET_RC_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
    set(HGRVET_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
    set(rc_dir ${PROJECT_BINARY_DIR}/generated/windows)
    set(HGRVET_RC_MANIFEST ${rc_dir}/${name}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${HGRVET_RC_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc_dir}/${name}.rc @ONLY)
    list(APPEND arg_SOURCES ${rc_dir}/${name}.rc)
  endif()
  add_executable(${name} ${arg_SOURCES})
  if(MSVC)
    target_link_options(${name} PRIVATE /MANIFEST:NO)  # the resource script holds the manifest
  endif()
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} hgrvet_version)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  if(WIN32 AND NOT MSVC)
    target_link_options(${name} PRIVATE -static)
  endif()
  # Release programs on Linux link statically: relocating the shared C++
  # run-time was nine tenths of the time from exec to the first console byte.
  # Sanitizer, fuzz and debug builds stay dynamic.
  if(HGRVET_STATIC AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_BUILD_TYPE STREQUAL "Release")
    target_link_options(${name} PRIVATE -static)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${HGRVET_INSTALL_BINDIR})
  add_dependencies(programs ${name})

  if(arg_MAN)
    get_filename_component(arg_MAN ${arg_MAN} ABSOLUTE)
  endif()
  set_target_properties(${name} PROPERTIES HGRVET_SUMMARY "${arg_SUMMARY}" HGRVET_MAN "${arg_MAN}")
  set_property(GLOBAL APPEND PROPERTY HGRVET_PROGRAMS ${name})
endfunction()

# hgrvet_tests_available(<var>): TRUE when the tests can be built here:
# GoogleTest (its sources, for the cross build) and Python for the
# end-to-end runner.
function(hgrvet_tests_available out)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    # The same default as tests/CMakeLists.txt, which compiles these sources.
    set(HGRVET_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
    if(EXISTS ${HGRVET_GTEST_SOURCE_DIR}/CMakeLists.txt)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    set(missing "the GoogleTest sources (${HGRVET_GTEST_SOURCE_DIR}, Debian package googletest)")
  else()
    find_package(GTest QUIET)
    find_package(Python3 QUIET COMPONENTS Interpreter)
    if(GTest_FOUND AND Python3_FOUND)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    set(missing "")
    if(NOT GTest_FOUND)
      list(APPEND missing "GoogleTest (libgtest-dev)")
    endif()
    if(NOT Python3_FOUND)
      list(APPEND missing "python3")
    endif()
    list(JOIN missing " and " missing)
  endif()
  message(STATUS "Tests not built: ${missing} not found. The programs build without them; make test needs them.")
  set(${out} FALSE PARENT_SCOPE)
endfunction()
