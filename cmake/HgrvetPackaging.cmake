# Included once, after every hgrvet_program() call: the manual pages, the
# install rules for the documents and the example data, and the release
# archives (CPack), all for the programs registered in HGRVET_PROGRAMS.
#
#   make install PREFIX=/opt/hgrvet   cmake --install build/release --prefix ...
#   make dist                         cpack in build/release and build/windows
get_property(HGRVET_PROGRAMS GLOBAL PROPERTY HGRVET_PROGRAMS)
# For the scripts: scripts/build-programs.sh names them, scripts/check-dist.sh
# asks each tool in the archives for its --version.
set(HGRVET_PROGRAM_NAMES "${HGRVET_PROGRAMS}" CACHE INTERNAL "The programs of the release")
set(HGRVET_VERSION_TEXT "${PROJECT_VERSION}" CACHE INTERNAL "The release version")

# The example job: the station table, a daily input file, the scripted answers
# (station, input file, output file) and the weather CSV of the calibration
# example.
set(HGRVET_EXAMPLE_FILES
  examples/COEFHGRV.DAT
  examples/daily.txt
  examples/answers.txt
  examples/north_valley.csv)

# ------------------------------------------------------------ manual pages
# Linux only (the Windows archive has READ-ME-FIRST.txt and --help instead).
if(NOT WIN32)
  set(man_dir ${PROJECT_BINARY_DIR}/man)
  set(pages "")
  set(paged "")
  foreach(name IN LISTS HGRVET_PROGRAMS)
    set(others ${HGRVET_PROGRAMS})
    list(REMOVE_ITEM others ${name})
    get_target_property(summary ${name} HGRVET_SUMMARY)
    get_target_property(hand_written ${name} HGRVET_MAN)
    if(hand_written)
      # @HGRVET_SEE_ALSO@ in a hand-written page: the other programs.
      set(refs "")
      foreach(other IN LISTS others)
        string(REPLACE "-" "\\-" other "${other}")
        list(APPEND refs ".BR ${other} (1)")
      endforeach()
      list(JOIN refs ",\n" HGRVET_SEE_ALSO)
      configure_file(${hand_written} ${man_dir}/${name}.1 @ONLY)
    elseif(CMAKE_CROSSCOMPILING)
      message(STATUS "No manual page for ${name}: a cross-built program cannot be run for its --help")
      continue()
    else()
      list(JOIN others "," see_also)
      add_custom_command(OUTPUT ${man_dir}/${name}.1
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DNAME=${name} -DSUMMARY=${summary}
                -DVERSION=${PROJECT_VERSION} -DSEE_ALSO=${see_also} -DOUT=${man_dir}/${name}.1
                -P ${PROJECT_SOURCE_DIR}/cmake/help2man.cmake
        DEPENDS ${name} ${PROJECT_SOURCE_DIR}/cmake/help2man.cmake
        COMMENT "Manual page ${name}.1 from ${name} --help"
        VERBATIM)
    endif()
    list(APPEND pages ${man_dir}/${name}.1)
    list(APPEND paged ${name})
  endforeach()
  add_custom_target(hgrvet_man_pages ALL DEPENDS ${pages})
  add_dependencies(programs hgrvet_man_pages)
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # Each page renders without a warning, and a generated page holds every
  # line of its program's --help.
  find_program(HGRVET_GROFF groff)
  if(HGRVET_BUILD_TESTS AND HGRVET_GROFF)
    foreach(name IN LISTS paged)
      get_target_property(hand_written ${name} HGRVET_MAN)
      set(program "")
      if(NOT hand_written)
        set(program -DPROGRAM=$<TARGET_FILE:${name}>)
      endif()
      add_test(NAME man.${name}
               COMMAND ${CMAKE_COMMAND} -DGROFF=${HGRVET_GROFF} -DPAGE=${man_dir}/${name}.1 ${program}
                       -P ${PROJECT_SOURCE_DIR}/cmake/check-man.cmake)
    endforeach()
  endif()
endif()

# ------------------------------------------------------------ documents, examples
if(WIN32)
  # The programs sit at the top of the archive; READ-ME-FIRST.txt beside them
  # says how to start them. Windows Notepad before 2018 needs CR LF.
  # NEWLINE_STYLE ends the template's own lines with CR LF, not the line
  # ends inside a value: the tools' lines are joined with CR LF here.
  set(tool_lines "")
  foreach(name IN LISTS HGRVET_PROGRAMS)
    get_target_property(summary ${name} HGRVET_SUMMARY)
    if(summary)
      list(APPEND tool_lines "  ${name}.exe" "      ${summary}")
    endif()
  endforeach()
  list(JOIN tool_lines "\r\n" HGRVET_PROGRAM_LINES)
  configure_file(${PROJECT_SOURCE_DIR}/docs/windows/READ-ME-FIRST.txt.in
                 ${PROJECT_BINARY_DIR}/READ-ME-FIRST.txt @ONLY NEWLINE_STYLE CRLF)
  # Every other text file of the archive gets CR LF as well, whatever line
  # ends it has in the source tree (hgrvet reads either alike).
  set(crlf_dir ${PROJECT_BINARY_DIR}/windows-text)
  set(example_files "")
  foreach(src IN ITEMS README.md ${HGRVET_EXAMPLE_FILES})
    get_filename_component(name ${src} NAME)
    file(READ ${PROJECT_SOURCE_DIR}/${src} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${crlf_dir}/${name} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${src})
    if(NOT name STREQUAL "README.md")
      list(APPEND example_files ${crlf_dir}/${name})
    endif()
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/READ-ME-FIRST.txt ${crlf_dir}/README.md DESTINATION .)
  install(FILES ${example_files} DESTINATION example)
else()
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${HGRVET_EXAMPLE_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/hgrvet/examples)
endif()

# ------------------------------------------------------------ release archives
# hgrvet-<version>-<system>-<processor>: .tar.gz for Linux, .zip for Windows,
# each with one top folder of the same name.
string(TOLOWER "${CMAKE_SYSTEM_NAME}" hgrvet_system)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
  set(hgrvet_processor x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  set(hgrvet_processor x86)
else()
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" hgrvet_processor)
endif()
set(CPACK_PACKAGE_NAME hgrvet)
set(CPACK_PACKAGE_VENDOR hgrvet)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Daily reference evapotranspiration (ETrs, ETos) by calibrated 1985 Hargreaves")
set(CPACK_PACKAGE_FILE_NAME hgrvet-${PROJECT_VERSION}-${hgrvet_system}-${hgrvet_processor})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
