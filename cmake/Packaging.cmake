# What a Debian desktop expects besides the programs, and the package that carries it all:
# manual pages, bash completion and AppStream metadata (installed by `make install` too),
# the checks of each, and the DEB package that `make deb` builds with CPack.
#
# Included from the top-level CMakeLists.txt after the programs' folders, so that their
# targets exist here.

# The programs of the package. Each has its manual page docs/man/<program>.1, its bash
# completion dist/bash-completion/<program> and a <binary> line in the AppStream metadata;
# the checks below take every program of this list, so a new program is one more name here
# and those three files.
set(TARVIK_PROGRAMS tarvik tarvik-cli tarvik-transfer)

# The package's maintainer: the project's own address, the one its commits are made with.
# A distributor sets its own here.
set(TARVIK_PACKAGE_MAINTAINER "Tarvik maintainers <maintainers@users.noreply.c-seed-8447472e.example>"
    CACHE STRING "Maintainer field of the Debian package")
# The AppStream component id: the project's mail domain reversed.
set(TARVIK_METAINFO ${PROJECT_SOURCE_DIR}/dist/invalid.tarvik.tarvik.metainfo.xml)

set(TARVIK_DIST_TESTS ${PROJECT_SOURCE_DIR}/dist/tests)

# Manual pages go compressed, as Debian keeps them.
find_program(TARVIK_GZIP gzip REQUIRED)
foreach(program IN LISTS TARVIK_PROGRAMS)
    if(NOT TARGET ${program})
        continue()
    endif()
    set(page ${PROJECT_SOURCE_DIR}/docs/man/${program}.1)
    set(compressed ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${TARVIK_GZIP} -9n -c ${page} > ${compressed}
        DEPENDS ${page}
        COMMENT "Compressing the manual page ${program}(1)")
    add_custom_target(man_${program} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/dist/bash-completion/${program}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

    add_test(NAME man_page_${program}
             COMMAND sh ${TARVIK_DIST_TESTS}/man-page.sh $<TARGET_FILE:${program}> ${page})
endforeach()

install(FILES ${TARVIK_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

add_test(NAME bash_completion
         COMMAND bash ${TARVIK_DIST_TESTS}/completion.sh ${PROJECT_SOURCE_DIR}/dist/bash-completion
                 ${TARVIK_PROGRAMS})
# The adapters' names come from the built tarvik-cli, as they would from the installed one.
set_tests_properties(bash_completion PROPERTIES
                     ENVIRONMENT "TARVIK_CLI_FOR_COMPLETION=$<TARGET_FILE:tarvik-cli>")
# The menu entry takes a file and names the Intel HEX types of this system's MIME database.
add_test(NAME desktop_entry
         COMMAND sh ${TARVIK_DIST_TESTS}/desktop-entry.sh ${PROJECT_SOURCE_DIR}/res/tarvik.desktop
                 /usr/share/mime)
add_test(NAME appstream_metainfo
         COMMAND sh ${TARVIK_DIST_TESTS}/metainfo.sh ${TARVIK_METAINFO}
                 ${PROJECT_SOURCE_DIR}/res/tarvik.desktop ${PROJECT_VERSION} ${TARVIK_PROGRAMS})

# The Debian package's own documents: the copyright file and the changelog of this version.
configure_file(${PROJECT_SOURCE_DIR}/dist/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
    COMMAND ${TARVIK_GZIP} -9n -c ${CMAKE_BINARY_DIR}/package/changelog
            > ${CMAKE_BINARY_DIR}/package/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/package/changelog)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${PROJECT_SOURCE_DIR}/dist/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The DEB package: tarvik_<version>_<architecture>.deb, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${TARVIK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARVIK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Tab completion needs bash-completion's loader; a waveform needs a viewer.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, gtkwave | pulseview")
set(CPACK_STRIP_FILES ON)
# The summary line, then the long description; CPack indents each line and writes an empty
# one as " .".
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "in-system programmer for the AT90S8535 on a parallel port")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarvik programs the flash memory of an Atmel AT90S8535 microcontroller
through a passive adapter on a PC parallel port, which it drives through
the kernel's ppdev driver. One window opens Intel HEX files and erases,
blank-checks, programs and verifies the flash, or writes the lock bits.

tarvik-cli does the same and more from a terminal or a Makefile: it reads
and writes the flash and the EEPROM in Intel HEX, S-record, raw binary and
avr-gcc's ELF files, checks the chip's signature before it writes, and
polls every written byte to be as fast as the chip allows.

The package also contains tarvik-transfer, which sends a file from one PC
to another over a nibble (LapLink) cable. All three programs can run on a
simulated PC, and write its lines as a Value Change Dump for a waveform
viewer.")
# Only what the programs install: no test or benchmark binaries.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tarvik;ALL;/")
include(CPack)

# Building the package into a scratch folder, then what is in it and what lintian says.
set(TARVIK_PACKAGE_TEST_DIR ${CMAKE_BINARY_DIR}/package-test)
add_test(NAME package_build
         COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
                 -B ${TARVIK_PACKAGE_TEST_DIR})
set_tests_properties(package_build PROPERTIES FIXTURES_SETUP tarvik_package TIMEOUT 300)
add_test(NAME package_contents
         COMMAND sh ${TARVIK_DIST_TESTS}/package-contents.sh ${TARVIK_PACKAGE_TEST_DIR}
                 ${TARVIK_PROGRAMS})
add_test(NAME package_lintian
         COMMAND sh ${TARVIK_DIST_TESTS}/package-lintian.sh ${TARVIK_PACKAGE_TEST_DIR})
set_tests_properties(package_contents package_lintian
                     PROPERTIES FIXTURES_REQUIRED tarvik_package TIMEOUT 300)
