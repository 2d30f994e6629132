# The Windows package: `cpack` from the Windows build folder makes
# spriteconv-<version>-win64.zip holding spriteconv.exe, README.txt for
# Windows users, the manual page as plain text, the reference
# (docs/REFERENCE.md), and the licences: ours and that of each library the
# .exe holds (it links them statically). Every document in it has Windows
# line ends, so that Notepad shows its lines, and links only to files that
# the zip holds (packaging/zip_document.cmake); the README.md of the sources,
# which begins with building on Linux, stays out.

# Name in the zip | the text it is made from. A library linked into the .exe
# adds its line here.
set(SPRITECONV_ZIP_LICENCES
  "LICENSE.txt|${CMAKE_CURRENT_SOURCE_DIR}/LICENSE"
  "LICENSE-allegro.txt|${ALLEGRO_ROOT}/LICENSE.txt"
  "LICENSE-loadpng.txt|${ALLEGRO_ROOT}/licences/loadpng.txt"
  "LICENSE-libpng.txt|${ALLEGRO_ROOT}/licences/libpng.txt"
  "LICENSE-zlib.txt|${ALLEGRO_ROOT}/licences/zlib.txt"
  "LICENSE-giflib.txt|${ALLEGRO_ROOT}/licences/giflib.txt"
)

find_program(GROFF groff REQUIRED)
set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/spriteconv.txt)
set(zip_texts ${manual_text})
add_custom_command(OUTPUT ${manual_text}
  COMMAND sh -c "'${GROFF}' -man -Tascii -P-cbou '${CMAKE_CURRENT_SOURCE_DIR}/man/spriteconv.1' | sed 's/$/\\r/' > '${manual_text}'"
  DEPENDS man/spriteconv.1
  COMMENT "Formatting the manual page as text"
  VERBATIM)

file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/zip)
set(zip_text_sources "README.txt|${CMAKE_CURRENT_SOURCE_DIR}/packaging/README-windows.txt" ${SPRITECONV_ZIP_LICENCES})
foreach(entry IN LISTS zip_text_sources)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${source} is missing: the zip's ${name} is made from it (scripts/windows.sh puts the library's licence beside it)")
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/zip/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "sed 's/\\r*$/\\r/' '${source}' > '${output}'"
    DEPENDS ${source}
    VERBATIM)
  list(APPEND zip_texts ${output})
endforeach()
set(zip_files spriteconv.exe docs/REFERENCE.md)
foreach(entry IN LISTS zip_texts)
  get_filename_component(name "${entry}" NAME)
  list(APPEND zip_files ${name})
endforeach()
set(zip_reference ${CMAKE_CURRENT_BINARY_DIR}/zip/docs/REFERENCE.md)
add_custom_command(OUTPUT ${zip_reference}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/docs/REFERENCE.md -DOUT=${zip_reference} -DDIR=docs
          "-DFILES=${zip_files}" -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/zip_document.cmake
  DEPENDS docs/REFERENCE.md packaging/zip_document.cmake
  VERBATIM)
add_custom_target(zip_texts ALL DEPENDS ${zip_texts} ${zip_reference})

install(TARGETS spriteconv RUNTIME DESTINATION .)
install(FILES ${zip_texts} DESTINATION .)
install(FILES ${zip_reference} DESTINATION docs)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME spriteconv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME spriteconv-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
