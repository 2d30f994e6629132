# The Windows package: `cpack` from the Windows build folder makes
# spriteconv-<version>-win64.zip holding spriteconv.exe, the README and the
# manual page as plain text with Windows line ends.
find_program(GROFF groff REQUIRED)
set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/spriteconv.txt)
add_custom_command(OUTPUT ${manual_text}
  COMMAND sh -c "'${GROFF}' -man -Tascii -P-cbou '${CMAKE_CURRENT_SOURCE_DIR}/man/spriteconv.1' | sed 's/$/\\r/' > '${manual_text}'"
  DEPENDS man/spriteconv.1
  COMMENT "Formatting the manual page as text"
  VERBATIM)
add_custom_target(manual_text ALL DEPENDS ${manual_text})

install(TARGETS spriteconv RUNTIME DESTINATION .)
install(FILES README.md ${manual_text} DESTINATION .)
# The licences of the PNG libraries linked into the .exe, which
# scripts/windows.sh keeps beside them.
install(DIRECTORY ${ALLEGRO_ROOT}/licences/ DESTINATION licences)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME spriteconv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME spriteconv-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
