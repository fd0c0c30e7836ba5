# What is installed besides the program, and the Debian package made of it by CPack
# (cpack -G DEB in the build tree). The manual page and the changelog are installed
# gzipped at the highest compression, with no name or time stamp, so that the package is
# the same for the same sources.

set(SPLINTRA_PACKAGE_MAINTAINER "The Splintra authors <splintra@example.org>"
    CACHE STRING "Maintainer of the Debian package: name and mail address")

find_program(SPLINTRA_GZIP gzip)
if(NOT SPLINTRA_GZIP)
  message(FATAL_ERROR "gzip was not found; it compresses the manual page and the changelog "
                      "(on Debian: apt-get install gzip)")
endif()

# gzip -9n of <input> into <output>, at configure time (the inputs are configure dependencies).
function(splintra_gzip input output)
  execute_process(COMMAND ${SPLINTRA_GZIP} -9nc INPUT_FILE ${input} OUTPUT_FILE ${output}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${input} failed (${status})")
  endif()
endfunction()

# The manual page carries the version; build/splintra.1 is there to read with man -l.
configure_file(docs/splintra.1 ${CMAKE_BINARY_DIR}/splintra.1 @ONLY)
splintra_gzip(${CMAKE_BINARY_DIR}/splintra.1 ${CMAKE_BINARY_DIR}/splintra.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/splintra.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The changelog's latest entry is the version being built.
set(_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog})
file(STRINGS ${_changelog} _latest LIMIT_COUNT 1)
if(NOT _latest MATCHES "^splintra \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${_latest}\"; its latest entry must be "
                      "for the version being built, ${PROJECT_VERSION}")
endif()
splintra_gzip(${_changelog} ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME splintra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SPLINTRA_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split a long text file into numbered page files with a header")
# Lines of at most 80 characters once CPack has put a blank before each.
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen program for an 80 x 25 terminal. The operator types the input
file, a name prefix and a header tag; the program writes the input as page
files PREFIX001.ASC, PREFIX002.ASC, ... of up to 60 lines, each under a header
line with the tag and the page number, into the current directory.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# unix2dos converts LF-only text, which the program reads as one line.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS dos2unix)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
