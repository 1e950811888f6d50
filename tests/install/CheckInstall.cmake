# What an install carries, as the Debian package gets it from `cpack -G DEB`: the programs,
# the language files and the copyright file with the licence where Debian looks for it.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(missing)
foreach(file bin/vadrix bin/vadrix-cli bin/vadrix-sim share/vadrix/Q5Text.usa
             share/vadrix/Q5Text.ger share/doc/vadrix/README.md share/doc/vadrix/copyright
             share/applications/vadrix.desktop)
  if(NOT EXISTS ${PREFIX}/${file})
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()

# The machine-readable copyright file names the licence and points at its full text.
file(READ ${PREFIX}/share/doc/vadrix/copyright copyright)
foreach(needed "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
               "License: GPL-3+" "/usr/share/common-licenses/GPL-3")
  string(FIND "${copyright}" "${needed}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the copyright file lacks: ${needed}")
  endif()
endforeach()
file(READ ${SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "GNU GENERAL PUBLIC LICENSE\n                       Version 3, 29 June 2007" at)
if(at LESS 0 OR at GREATER 100)
  message(FATAL_ERROR "LICENSE is not the GNU General Public License, version 3")
endif()
file(REMOVE_RECURSE ${PREFIX})
