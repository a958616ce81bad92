# Stages the image afresh: a library rebuilt within the second of its staged
# copy would otherwise count as up to date and stay stale.
#   cmake -DBUILD_DIR=... -DIMAGE_DIR=... -P StageImage.cmake
file(REMOVE_RECURSE "${IMAGE_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${IMAGE_DIR}"
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "staging ${IMAGE_DIR} failed: ${result}")
endif()
