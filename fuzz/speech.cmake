# Fuzz target of the speech library's text reading (include()d from fuzz/CMakeLists.txt).
# With clang it is a libFuzzer binary; otherwise a driver that runs the seed files,
# registered as a test so the seeds are exercised on every test run.
if(TARGET horalux_speech_text)
  add_executable(speech_reading_fuzz ${CMAKE_CURRENT_LIST_DIR}/speech_reading_fuzz.cpp)
  target_link_libraries(speech_reading_fuzz PRIVATE horalux_speech_text)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(speech_reading_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(speech_reading_fuzz PRIVATE -fsanitize=fuzzer)
  else()
    target_compile_definitions(speech_reading_fuzz PRIVATE HORALUX_FUZZ_STANDALONE)
    if(HORALUX_TESTS)
      file(GLOB SPEECH_FUZZ_SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/speech_reading/*)
      add_test(NAME speech_reading_fuzz_seeds COMMAND speech_reading_fuzz ${SPEECH_FUZZ_SEEDS})
      set_tests_properties(speech_reading_fuzz_seeds PROPERTIES LABELS unit)
    endif()
  endif()
endif()
