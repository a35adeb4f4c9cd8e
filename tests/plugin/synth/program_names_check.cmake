# Program names from a bank folder beside the plug-in file, through the test
# host's info command. The plug-in is copied into a folder of its own, whose
# "<product> Banks\Bank A" holds a few preset files; the folder is removed
# again afterwards. Names reach the host cut to the interface's 24 characters.
#   -DRUNNER=wine (optional) -DVSTHOST=... -DPLUGIN=... -DPRODUCT=... -DWORK=folder
file(REMOVE_RECURSE "${WORK}")
set(bank "${WORK}/${PRODUCT} Banks/Bank A")
file(MAKE_DIRECTORY "${bank}")
file(COPY "${PLUGIN}" DESTINATION "${WORK}")
get_filename_component(plugin_name "${PLUGIN}" NAME)
foreach(preset "b.fxp" "A.FXP" "a2.fxp" "A very long preset name that goes on.fxp" "notes.txt")
    file(WRITE "${bank}/${preset}" "")
endforeach()
execute_process(COMMAND ${RUNNER} "${VSTHOST}" info "${WORK}/${plugin_name}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${WORK}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
foreach(expected
        "program 0: \"A very long preset name \""
        "program 1: \"A\""
        "program 2: \"a2\""
        "program 3: \"b\""
        "program 4: \"unknown\""
        "program 207: \"unknown\"")
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing in output: ${expected}\n${out}")
    endif()
endforeach()
