# Draws the icon anew with res/draw_icon.py and fails unless it equals
# res/tilesift.ico byte for byte.
execute_process(COMMAND "${PYTHON}" "${SOURCE_DIR}/res/draw_icon.py" "${DRAWN}" RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "res/draw_icon.py failed")
endif()
file(SHA256 "${DRAWN}" drawnHash)
file(SHA256 "${SOURCE_DIR}/res/tilesift.ico" committedHash)
if(NOT drawnHash STREQUAL committedHash)
  message(FATAL_ERROR "res/tilesift.ico is not what res/draw_icon.py draws: run it and commit the icon")
endif()
