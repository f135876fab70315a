# The speech library's reading of outside text (include()d from fuzz/CMakeLists.txt).
# Built from the sources, so libFuzzer instruments the reading code itself.
horalux_add_fuzzer(speech_reading_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/speech_reading_fuzz.cpp ${CMAKE_SOURCE_DIR}/speech/SpeechText.cpp
  INCLUDES ${CMAKE_SOURCE_DIR}/speech
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/speech_reading)
