# Installs the build into a scratch prefix and starts the installed game headless from an
# unrelated folder, with no content option: it must find its content by itself.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(f bin/dino-museum share/dino-museum/species share/applications share/metainfo
          share/icons/hicolor/scalable/apps share/icons/hicolor/256x256/apps)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()
file(WRITE ${PREFIX}/quit.txt "wait 1\nquit\n")
file(MAKE_DIRECTORY ${PREFIX}/elsewhere)
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
                        ${PREFIX}/bin/dino-museum --headless --script ${PREFIX}/quit.txt --user-dir ${PREFIX}/user
                WORKING_DIRECTORY ${PREFIX}/elsewhere RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game did not run (${rc}): ${err}")
endif()
