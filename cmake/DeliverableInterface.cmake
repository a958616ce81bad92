# What a deliverable shows the handset's dynamic linker, and the tests that hold
# the built file to it.
#
# A version script made from the deliverable's export list makes every other
# symbol local. Hidden visibility alone is not enough: the standard library's
# and the platform headers' template instances keep default visibility, and a
# program exports the instances that a shared library it links also defines.
#
#   <target>_exports  its defined dynamic symbols are exactly the list (nm -D)
#   <target>_needed   it needs (readelf -d) only the platform libraries, the C
#                     and C++ runtimes and its outside libraries of the
#                     deliverable table

# The C and C++ runtimes, the dynamic loader and the sanitizer runtimes.
set(KV_RUNTIME_LIBRARIES
  libc libm libdl libpthread librt libstdc++ libgcc_s
  ld-linux-x86-64 ld-linux-aarch64 ld-linux-armhf
  libasan libubsan libtsan)

# What the toolchain may add to a program's dynamic symbols on its own.
set(KV_PROGRAM_TOOLCHAIN_EXPORTS _IO_stdin_used)

# kv_platform_library() records the platform libraries a deliverable may need.
function(kv_note_platform_library target)
  set_property(GLOBAL APPEND PROPERTY KV_PLATFORM_LIBRARIES ${target})
endfunction()

# kv_deliverable_interface(<target> <name> <kind> <outside libraries>
#                          <exports file or ""> [symbols...])
function(kv_deliverable_interface target name kind outside file)
  set(symbols ${ARGN})
  if(file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} listed REGEX "^[A-Za-z_]")
    list(APPEND symbols ${listed})
  endif()
  if(kind STREQUAL "bin" AND symbols)
    message(FATAL_ERROR "${name}: a program exports nothing of its own")
  elseif(NOT kind STREQUAL "bin" AND NOT symbols)
    message(FATAL_ERROR "${name}: a library names the symbols it exports (EXPORTS or EXPORTS_FILE)")
  endif()

  if(symbols)
    list(JOIN symbols ";\n    " global)
    set(script "{\n  global:\n    ${global};\n  local: *;\n};\n")
  else()
    set(script "{\n  local: *;\n};\n")
  endif()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  # Rewritten only when it changes, so a reconfigure relinks nothing.
  file(CONFIGURE OUTPUT ${map} CONTENT "${script}")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})

  set(optional "")
  if(kind STREQUAL "bin")
    set(optional ${KV_PROGRAM_TOOLCHAIN_EXPORTS})
  endif()
  kv_add_export_check(${target}_exports ${target} EXACT EXPECTED ${symbols} OPTIONAL ${optional})

  get_property(platform GLOBAL PROPERTY KV_PLATFORM_LIBRARIES)
  set(allowed ${KV_RUNTIME_LIBRARIES} ${outside})
  foreach(library IN LISTS platform)
    list(APPEND allowed "$<TARGET_FILE_PREFIX:${library}>$<TARGET_FILE_BASE_NAME:${library}>")
  endforeach()
  kv_add_link_check(${target}_needed ${target} ALLOWED ${allowed})
endfunction()
