# Makes the CA bundle the product trusts from the certificates of Debian's ca-certificates package
# itself (the Mozilla set it installs), never from the machine's merged store, which also holds any
# authority an administrator added. Each file must still be the package's (dpkg's checksums).
# usage: cmake -DOUT=<folder> -P ca_bundle.cmake  ->  OUT/cabundle.crt, OUT/cabundle.version
set(info /var/lib/dpkg/info)
execute_process(COMMAND dpkg-query -W -f=\${Version} ca-certificates
                OUTPUT_VARIABLE version RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR version STREQUAL "" OR NOT EXISTS ${info}/ca-certificates.list)
  message(FATAL_ERROR "Debian's ca-certificates package is not installed (scripts/setup installs it)")
endif()

# The package's own file list names its certificates (some names are UTF-8); sorted by name,
# so the order is stable.
file(STRINGS ${info}/ca-certificates.list files ENCODING UTF-8 REGEX "^/usr/share/ca-certificates/mozilla/.+\\.crt$")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "ca-certificates ${version} lists no certificates under /usr/share/ca-certificates/mozilla")
endif()
set(sums "")
if(EXISTS ${info}/ca-certificates.md5sums)
  file(READ ${info}/ca-certificates.md5sums sums)
endif()

set(bundle "")
foreach(f IN LISTS files)
  file(READ ${f} pem)
  if(sums)
    file(MD5 ${f} sum)
    string(SUBSTRING ${f} 1 -1 relative)
    string(FIND "${sums}" "${sum}  ${relative}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${f} is not the file ca-certificates ${version} installed")
    endif()
  endif()
  if(NOT pem MATCHES "\n$")
    string(APPEND pem "\n")
  endif()
  string(APPEND bundle "${pem}")
endforeach()

list(LENGTH files count)
file(WRITE ${OUT}/cabundle.crt.tmp "${bundle}")
file(COPY_FILE ${OUT}/cabundle.crt.tmp ${OUT}/cabundle.crt ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/cabundle.crt.tmp)
file(WRITE ${OUT}/cabundle.version "ca-certificates ${version}, ${count} certificates\n")
message(STATUS "CA bundle: Debian's ca-certificates ${version}, ${count} certificates")
