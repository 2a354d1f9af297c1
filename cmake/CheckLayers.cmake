# cmake -DROOT=<source root> -P CheckLayers.cmake
#
# Includes point down: the lowest floor (platform/: strings, the .ini model, the window
# layer) includes nothing of the subsystems above it. Reads every source, header and
# resource script below platform/ and fails naming each include that reaches up.
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()
set(upper shell script options tasks certs acme barmenu vantorel sensordump)
list(JOIN upper "|" upper_re)
file(GLOB_RECURSE files ${ROOT}/platform/*.cpp ${ROOT}/platform/*.hpp ${ROOT}/platform/*.h
     ${ROOT}/platform/*.rc ${ROOT}/platform/*.manifest)
set(bad)
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${upper_re})/")
  # Resource statements name files by path too (a manifest, an icon).
  file(STRINGS ${f} res REGEX "\"(${upper_re})/[^\"]*\\.(manifest|ico|bmp|rc|h)\"")
  foreach(l ${lines} ${res})
    file(RELATIVE_PATH rel ${ROOT} ${f})
    string(STRIP "${l}" l)
    list(APPEND bad "${rel}: ${l}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES bad)
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "platform/ reaches up into the folders above it:\n  ${text}")
endif()
list(LENGTH files n)
message(STATUS "platform/: ${n} files, every include points down")
