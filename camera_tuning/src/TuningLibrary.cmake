# kv_camera_tuning_library(<library> <id> <sensor name> <flicker export 0|1>):
# the template built for one sensor as the deliverable <library>. The sensors
# differ only in these compile definitions and in their generated data.
set(KV_CAMERA_TUNING_TEMPLATE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KV_CAMERA_TUNING_TEMPLATE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/assembly.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nvram_accessors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sensor_info.cpp)

# The definitions that make the template one sensor's library; also used by
# tests that compile the template for a sensor into themselves.
function(kv_camera_tuning_configure target id sensor flicker)
  target_compile_definitions(${target} PRIVATE
    KV_CAMERA_SENSOR_ID=${id} KV_CAMERA_SENSOR=${sensor} KV_CAMERA_FLICKER_EXPORT=${flicker})
  target_include_directories(${target} PRIVATE ${KV_CAMERA_TUNING_TEMPLATE_DIR})
  target_link_libraries(${target} PRIVATE camera_tuning_api platform_log)
endfunction()

function(kv_camera_tuning_library library id sensor flicker)
  kv_camera_tuning_data(${sensor} asm)
  add_library(${library} SHARED ${KV_CAMERA_TUNING_TEMPLATE_SOURCES} ${asm})
  kv_camera_tuning_configure(${library} ${id} ${sensor} ${flicker})
  # Only the plain exports and the fourteen accessors are visible.
  set_target_properties(${library} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    KV_CAMERA_TUNING_ASM "${asm}")
  # The assembly's calls of the library's own accessors stay inside it.
  target_link_options(${library} PRIVATE -Wl,-Bsymbolic)
  if(KV_SANITIZE STREQUAL "none")
    target_link_options(${library} PRIVATE -Wl,--no-undefined)
  endif()
  # Exactly its exports: getDefaultDataFunc, getFlickerParaFunc (when it has
  # flicker data) and the fourteen per-scenario accessors, by mangled name.
  set(exports getDefaultDataFunc)
  if(flicker)
    list(APPEND exports getFlickerParaFunc)
  endif()
  foreach(n RANGE 0 6)
    foreach(kind AE AWB)
      set(name "get${kind}NVRAM_${sensor}")
      string(LENGTH "${name}" len)
      set(record "${kind}_NVRAM_T")
      string(LENGTH "${record}" rlen)
      list(APPEND exports "_Z${len}${name}IL14CAM_SCENARIO_T${n}EERK${rlen}${record}v")
    endforeach()
  endforeach()
  kv_deliverable(${library} ${library} EXPORTS ${exports})
endfunction()
