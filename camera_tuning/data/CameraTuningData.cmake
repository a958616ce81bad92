# Generated tuning data: each sensor's description in
# camera_tuning_para_<sensor name>/sensor.json (with the flicker file it names,
# which a group of sensors may share) becomes binary images and an assembler
# source embedding them, written at build time by tools/gen_tuning.py. The
# generator checks every image and fails the build on a fault.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

get_filename_component(KV_CAMERA_TUNING_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(KV_CAMERA_TUNING_GENERATOR ${KV_CAMERA_TUNING_ROOT}/tools/gen_tuning.py)
# The images the generator writes, one per embedded symbol.
set(KV_CAMERA_TUNING_IMAGES
  isp.bin shading.bin lens.bin feature.bin ae.bin awb.bin params3a.bin
  table_map.bin table_headers.bin row_tables.bin ae_records.bin
  ae_record_index.bin block.bin flicker_sets.bin flicker_select.bin)

# kv_camera_tuning_data(<sensor name> <out var>): <out var> is set to the
# generated assembler source defining the kv_tuning_* symbols of the sensor.
function(kv_camera_tuning_data sensor out_var)
  set(desc_dir ${KV_CAMERA_TUNING_ROOT}/camera_tuning_para_${sensor})
  if(NOT EXISTS ${desc_dir}/sensor.json)
    message(FATAL_ERROR "camera tuning: no description ${desc_dir}/sensor.json")
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/tuning_data/${sensor})
  set(asm ${out_dir}/tuning_data.S)
  set(images ${KV_CAMERA_TUNING_IMAGES})
  list(TRANSFORM images PREPEND ${out_dir}/)
  # The depfile names the description and the flicker file it refers to.
  add_custom_command(OUTPUT ${asm} ${images}
    COMMAND ${Python3_EXECUTABLE} ${KV_CAMERA_TUNING_GENERATOR} ${desc_dir} ${out_dir}
    DEPENDS ${KV_CAMERA_TUNING_GENERATOR} ${desc_dir}/sensor.json
    DEPFILE ${out_dir}/tuning_data.d
    COMMENT "Generating the ${sensor} tuning data"
    VERBATIM)
  # The assembler sees the images only through .incbin.
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS "${images}")
  set(${out_var} ${asm} PARENT_SCOPE)
endfunction()

# The generator's own check: every sensor generates and passes, the groups'
# flicker data agree, and damaged images are refused.
if(KV_BUILD_TESTS AND NOT TEST camera_tuning_data_check)
  add_test(NAME camera_tuning_data_check
    COMMAND ${Python3_EXECUTABLE} ${KV_CAMERA_TUNING_GENERATOR} --self-test ${KV_CAMERA_TUNING_ROOT})
endif()
