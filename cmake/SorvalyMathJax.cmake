# MathJax for the formula typesetter: mathjax-full and the bundler esbuild from the
# npm registry, as pinned with their integrity hashes by src/formula/mathjax/
# package-lock.json, installed into the build tree with `npm ci --ignore-scripts`
# (which refuses a download that does not match its hash) and bundled there into
# one ES module for Qt's JavaScript engine. A later configure finds the verified
# packages and fetches nothing; the bundle is rewritten only when it changes.
# The glyphs' outlines leave the bundle for a generated C++ table (bundle.mjs).
#
#   sorvaly_bundle_mathjax(<source_dir> <module_var> <glyph_table_var>)
#       <source_dir> holds package.json, package-lock.json, the module's
#       sources (*.mjs, typesetter.mjs the entry) and bundle.mjs, which bundles
#       them; sets <module_var> to the bundle and <glyph_table_var> to the C++
#       source of the glyph table.

function(sorvaly_bundle_mathjax source_dir module_var glyph_table_var)
  set(dir "${CMAKE_BINARY_DIR}/mathjax")
  set(stamp "${dir}/node_modules/.sorvaly-verified")
  file(GLOB sources "${source_dir}/*.mjs")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${source_dir}/package.json" "${source_dir}/package-lock.json" ${sources})

  file(MAKE_DIRECTORY "${dir}")
  foreach(file package.json package-lock.json)
    file(COPY_FILE "${source_dir}/${file}" "${dir}/${file}" ONLY_IF_DIFFERENT)
  endforeach()
  file(SHA256 "${dir}/package-lock.json" lock_hash)
  if(EXISTS "${stamp}")
    file(READ "${stamp}" verified_hash)
  endif()

  if(NOT verified_hash STREQUAL lock_hash)
    find_program(SORVALY_NPM npm)
    if(NOT SORVALY_NPM)
      message(FATAL_ERROR "MathJax for the formula typesetter comes from the npm registry, but npm was not "
              "found on PATH. Install it (scripts/install-deps.sh does) or configure with -DSORVALY_BUILD_UI=OFF.")
    endif()
    message(STATUS "Fetching mathjax-full and esbuild from the npm registry (src/formula/mathjax/package-lock.json)")
    execute_process(
      COMMAND "${SORVALY_NPM}" ci --ignore-scripts --no-audit --no-fund --loglevel=error
              --fetch-retries=1 --fetch-timeout=60000
      WORKING_DIRECTORY "${dir}"
      RESULT_VARIABLE result
      OUTPUT_QUIET
      ERROR_VARIABLE npm_error
      TIMEOUT 900)
    if(NOT result EQUAL 0)
      file(REMOVE_RECURSE "${dir}/node_modules")
      if(npm_error MATCHES "EINTEGRITY|integrity")
        message(FATAL_ERROR "A package for the formula typesetter from the npm registry does not match its "
                "integrity hash in src/formula/mathjax/package-lock.json; it was refused and nothing is used.\n"
                "${npm_error}")
      endif()
      message(FATAL_ERROR "Could not fetch the formula typesetter's packages from the npm registry (npm ci: "
              "${result}). Check the network connection and npm's registry setting.\n${npm_error}")
    endif()
    file(WRITE "${stamp}" "${lock_hash}")
  endif()

  find_program(SORVALY_NODE NAMES node nodejs)
  if(NOT SORVALY_NODE)
    message(FATAL_ERROR "Bundling MathJax for the formula typesetter needs Node.js (node), which was not found "
            "on PATH. Install it (scripts/install-deps.sh does) or configure with -DSORVALY_BUILD_UI=OFF.")
  endif()
  # The sources sit beside node_modules, where the bundler resolves their imports.
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME)
    file(COPY_FILE "${source}" "${dir}/${name}" ONLY_IF_DIFFERENT)
  endforeach()
  file(MAKE_DIRECTORY "${dir}/bundle")
  execute_process(
    COMMAND "${SORVALY_NODE}" bundle.mjs bundle/new.typesetter.mjs bundle/new.mathjax_glyph_paths.cpp
    WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE result
    ERROR_VARIABLE bundle_error)
  if(NOT result EQUAL 0 OR bundle_error)
    message(FATAL_ERROR "Bundling the formula typesetter failed (bundle.mjs: ${result}).\n${bundle_error}")
  endif()
  # An output replaces the one before only when it changed, so that an unchanged bundle rebuilds nothing.
  foreach(name typesetter.mjs mathjax_glyph_paths.cpp)
    file(COPY_FILE "${dir}/bundle/new.${name}" "${dir}/bundle/${name}" ONLY_IF_DIFFERENT)
    file(REMOVE "${dir}/bundle/new.${name}")
  endforeach()
  set(${module_var} "${dir}/bundle/typesetter.mjs" PARENT_SCOPE)
  set(${glyph_table_var} "${dir}/bundle/mathjax_glyph_paths.cpp" PARENT_SCOPE)
endfunction()
