# Builds one probe target and checks the answer: WANT "ok" must build, WANT "refused" must
# fail because HEADER is not found (not for any other reason).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN} --target ${TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX REPLACE "([.+*?^$()\\[\\]|])" "\\\\\\1" quoted "${HEADER}")
if(WANT STREQUAL "ok")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "including ${HEADER} should build, but:\n${out}")
  endif()
  message("including ${HEADER}: builds, as it should")
elseif(rc EQUAL 0)
  message(FATAL_ERROR "including ${HEADER} built: the layering lets it through")
elseif(NOT out MATCHES "${quoted}[:' ]+(No such file or directory|file not found)")
  message(FATAL_ERROR "the build failed, but not for want of ${HEADER}:\n${out}")
else()
  message("including ${HEADER}: refused, as it should be")
endif()
