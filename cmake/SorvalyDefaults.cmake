# Warnings and sanitizers shared by every target of the project.
function(sorvaly_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(SORVALY_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
  if(SORVALY_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Gives a library of src/ an include root of its own in the build tree that
# holds its folder alone: a forwarding header for each header among its
# sources, at the path code includes it by ("ui/theme.h" includes
# src/ui/theme.h). A target finds the headers of the libraries it links and
# no others, so a lower layer cannot include a higher one. The headers are
# written once the folder's CMakeLists.txt is done, so sources added after
# the call (or in subfolders) are published too.
function(sorvaly_publish_headers target)
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/include/${target})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL sorvaly_write_forwarding_headers [[${target}]])")
endfunction()

function(sorvaly_write_forwarding_headers target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(published)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/src OUTPUT_VARIABLE path)
      file(CONFIGURE OUTPUT ${root}/${path} CONTENT "#include \"${source}\"\n" @ONLY)
      list(APPEND published ${root}/${path})
    endif()
  endforeach()
  # A header the library no longer lists is no longer found through it.
  file(GLOB_RECURSE stale ${root}/*)
  list(REMOVE_ITEM stale ${published})
  if(stale)
    file(REMOVE ${stale})
  endif()
endfunction()
