# KaTeX for the formula view: the npm package katex@0.16.11, fetched once into the
# build tree with `npm pack` and checked against the integrity hash the npm
# registry publishes for it. A later configure finds the verified tarball and
# fetches nothing; a tarball that does not match is refused.
#
#   sorvaly_fetch_katex(<out_var>)   sets <out_var> to KaTeX's unpacked dist/ folder

set(SORVALY_KATEX_VERSION 0.16.11)
# The registry's integrity of katex-0.16.11.tgz,
# sha512-RQrI8rlHY92OLf3rho/Ts8i/XvjgguEjOkO1BEXcU3N8BqPpSzBNwV/G0Ukr+P/l3ivvJUE/Fa/CwbS6HesGNQ==,
# written in hexadecimal.
set(SORVALY_KATEX_SHA512
    450ac8f2b94763dd8e2dfdeb868fd3b3c8bf5ef8e082e1233a43b50445dc53737c06a3e94b304dc15fc6d1492bf8ffe5de2bef25413f15afc2c1b4ba1deb0635)

function(sorvaly_fetch_katex out_var)
  set(dir "${CMAKE_BINARY_DIR}/katex-${SORVALY_KATEX_VERSION}")
  set(tarball "${dir}/katex-${SORVALY_KATEX_VERSION}.tgz")
  set(dist "${dir}/package/dist")

  if(EXISTS "${tarball}")
    file(SHA512 "${tarball}" actual)
  endif()
  if(NOT actual STREQUAL SORVALY_KATEX_SHA512)
    find_program(SORVALY_NPM npm)
    if(NOT SORVALY_NPM)
      message(FATAL_ERROR "KaTeX ${SORVALY_KATEX_VERSION} for the formula view comes from the npm registry, "
              "but npm was not found on PATH. Install it (scripts/install-deps.sh does) or configure "
              "with -DSORVALY_BUILD_UI=OFF.")
    endif()
    message(STATUS "Fetching katex@${SORVALY_KATEX_VERSION} from the npm registry")
    file(REMOVE_RECURSE "${dir}")
    file(MAKE_DIRECTORY "${dir}")
    execute_process(
      COMMAND "${SORVALY_NPM}" pack "katex@${SORVALY_KATEX_VERSION}" --ignore-scripts --loglevel=error
              --fetch-retries=1 --fetch-timeout=60000
      WORKING_DIRECTORY "${dir}"
      RESULT_VARIABLE result
      OUTPUT_QUIET
      ERROR_VARIABLE npm_error
      TIMEOUT 600)
    if(NOT result EQUAL 0 OR NOT EXISTS "${tarball}")
      message(FATAL_ERROR "Could not fetch katex@${SORVALY_KATEX_VERSION} from the npm registry "
              "(npm pack: ${result}). Check the network connection and npm's registry setting.\n${npm_error}")
    endif()
    file(SHA512 "${tarball}" actual)
    if(NOT actual STREQUAL SORVALY_KATEX_SHA512)
      file(REMOVE "${tarball}")
      message(FATAL_ERROR "katex-${SORVALY_KATEX_VERSION}.tgz from the npm registry does not match its "
              "pinned integrity hash; it was removed and is not used.")
    endif()
  endif()

  if(NOT EXISTS "${dist}/katex.min.js")
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${dir}" PATTERNS package/dist)
  endif()
  set(${out_var} "${dist}" PARENT_SCOPE)
endfunction()
