# A Markdown document as the Windows zip carries it: Windows line ends, and
# no link to a file that the zip does not hold. A link to a document that
# the zip holds under another name (the README, the manual page, the
# licence) leads there, without its anchor; any other link to a file outside
# the zip becomes its text alone. Links within the page and to the web stay.
#
#   cmake -DIN=docs/REFERENCE.md -DOUT=zip/docs/REFERENCE.md -DDIR=docs
#         "-DFILES=README.txt;spriteconv.txt;docs/REFERENCE.md;..." -P zip_document.cmake
#
# DIR is the document's folder in the zip, FILES every file the zip holds.
cmake_minimum_required(VERSION 3.16)

# Files of the sources that the zip holds under its own names.
set(renamed "README.md=README.txt" "man/spriteconv.1=spriteconv.txt" "LICENSE=LICENSE.txt")

# The path of target, a link from a document in DIR, from the top of the zip.
function(from_top target out)
  set(path "${target}")
  if(NOT "${DIR}" STREQUAL "")
    set(path "${DIR}/${target}")
  endif()
  # Only ".." and plain names occur in the documents' links.
  while(path MATCHES "(^|/)[^/.][^/]*/\\.\\./")
    string(REGEX REPLACE "(^|/)[^/.][^/]*/\\.\\./" "\\1" path "${path}")
  endwhile()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# target from the top of the zip as a link from DIR.
function(from_dir path out)
  set(link "${path}")
  if(NOT "${DIR}" STREQUAL "")
    string(REGEX REPLACE "[^/]+" ".." up "${DIR}")
    set(link "${up}/${path}")
  endif()
  set(${out} "${link}" PARENT_SCOPE)
endfunction()

file(READ "${IN}" text)
set(result "")
while(text MATCHES "\\[([^]\n]*)\\]\\(([^)\n]*)\\)")
  set(whole "${CMAKE_MATCH_0}")
  set(label "${CMAKE_MATCH_1}")
  set(target "${CMAKE_MATCH_2}")
  string(FIND "${text}" "${whole}" at)
  string(SUBSTRING "${text}" 0 ${at} before)
  string(LENGTH "${whole}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${text}" ${after} -1 text)
  string(APPEND result "${before}")
  if(target MATCHES "^(#|[a-z]+:)")
    string(APPEND result "${whole}")
    continue()
  endif()
  string(REGEX REPLACE "#.*" "" file "${target}")
  from_top("${file}" path)
  if(path IN_LIST FILES)
    string(APPEND result "${whole}")
    continue()
  endif()
  set(replacement "")
  foreach(pair IN LISTS renamed)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 packed)
    if(path STREQUAL source AND packed IN_LIST FILES)
      from_dir("${packed}" link)
      set(replacement "[${label}](${link})")
    endif()
  endforeach()
  if(replacement STREQUAL "")
    set(replacement "${label}")
  endif()
  string(APPEND result "${replacement}")
endwhile()
string(APPEND result "${text}")
string(REGEX REPLACE "\r*\n" "\r\n" result "${result}")
file(WRITE "${OUT}" "${result}")
