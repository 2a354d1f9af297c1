# Makes the OpenSSL files of the test's download host in OUT from the OpenSSL in PREFIX: each
# under the name the download lists ("libeay32.dll" is the crypto library, "ssleay32.dll" the
# TLS library), HashInfo.txt with the SHA-256 digest of each program file under its own name,
# and the two text files.
file(MAKE_DIRECTORY ${OUT})
set(pairs
  "libeay32.dll=${PREFIX}/bin/libcrypto-3-x64.dll=libcrypto-3-x64.dll"
  "ssleay32.dll=${PREFIX}/bin/libssl-3-x64.dll=libssl-3-x64.dll"
  "legacy.dll=${PREFIX}/lib/ossl-modules/legacy.dll=legacy.dll"
  "openssl.exe=${PREFIX}/bin/openssl.exe=openssl.exe")
set(list "")
foreach(p ${pairs})
  string(REPLACE "=" ";" p "${p}")
  list(GET p 0 label)
  list(GET p 1 from)
  list(GET p 2 name)
  file(COPY_FILE ${from} ${OUT}/${label} ONLY_IF_DIFFERENT)
  file(SHA256 ${from} digest)
  string(APPEND list "${digest}  ${name}\r\n")
endforeach()
file(WRITE ${OUT}/License.txt "OpenSSL is licensed under the Apache License 2.0.\r\n")
file(WRITE ${OUT}/ReadMe.txt "The OpenSSL libraries of the test download host.\r\n")
file(WRITE ${OUT}/HashInfo.txt "${list}")
