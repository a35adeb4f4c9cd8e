# A host that sends no idle call at all (as Linux hosts may to a plug-in
# without an editor): the library sits beside a bank folder of preset files
# made by the test host, and a real-time render changes the program from the
# host's side and through MIDI. Each change must be in force (effGetProgram
# answers it) within the limit, with the sound a host with idle calls gets.
#   -DVSTHOST=vsthost -DPLUGIN=library -DWORK=folder -DLIMIT_MS=ms
file(REMOVE_RECURSE "${WORK}")
set(bank "${WORK}/Morva Free Banks/Factory")
file(MAKE_DIRECTORY "${bank}")
set(ENV{MORVA_SETTINGS_DIR} "${WORK}/settings")
get_filename_component(library_name "${PLUGIN}" NAME)
file(COPY "${PLUGIN}" DESTINATION "${WORK}")

foreach(n RANGE 6)
    math(EXPR seed "${n} + 11")
    execute_process(COMMAND "${VSTHOST}" fxp "${PLUGIN}" --randomize ${seed} --save "${bank}/Sound ${n}.fxp"
        OUTPUT_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "no preset file ${n} (exit ${rc})")
    endif()
endforeach()

set(COMMAND "${VSTHOST}|render|${WORK}/${library_name}|--out|${WORK}/render.wav|--notes|0.1:60:100:1.0|--block|64"
    "|--seconds|1.2|--no-idle|--realtime|--host-program|0.3:5|--midi-program|0.7:3|--within|${LIMIT_MS}")
string(JOIN "" COMMAND ${COMMAND})
set(EXPECT "host program 5 at 0.300 s: in force after|MIDI program 3 at 0.700 s: in force after"
    "|within ${LIMIT_MS} ms: yes|the sound against program 3 set with idle calls:|parameters: 73 identical"
    "|nan 0 inf 0 denormal 0")
string(JOIN "" EXPECT ${EXPECT})
set(FORBID "within ${LIMIT_MS} ms: no")
set(EXPECT_EXIT 0)
include("${CMAKE_CURRENT_LIST_DIR}/expect_output.cmake")
