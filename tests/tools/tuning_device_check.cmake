# A bank whose tuning section names an endless or blocking file (the zero
# device, a FIFO without a writer) loads at once: setChunk returns, the bank
# is taken, and the tuning file is refused.
#   -DVSTHOST=vsthost -DPLUGIN=library -DMAKER=bank_tuning_path -DWORK=folder
#   -DKIND=zero|fifo -DLIMIT=seconds (the whole load, host start included)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{MORVA_SETTINGS_DIR} "${WORK}/settings")

execute_process(COMMAND "${VSTHOST}" chunk "${PLUGIN}" --save "${WORK}/bank.fxb"
    OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "no bank saved (exit ${rc})")
endif()

if(KIND STREQUAL "fifo")
    set(tuning "${WORK}/writerless.tun")
    execute_process(COMMAND mkfifo "${tuning}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "mkfifo failed")
    endif()
else()
    set(tuning "/dev/zero")
endif()
execute_process(COMMAND "${MAKER}" "${WORK}/bank.fxb" "${tuning}" "${WORK}/hostile.fxb" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "no bank naming ${tuning} made")
endif()

string(TIMESTAMP start "%s%f" UTC)
execute_process(COMMAND "${VSTHOST}" chunk "${PLUGIN}" --load "${WORK}/hostile.fxb"
    TIMEOUT ${LIMIT} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(TIMESTAMP end "%s%f" UTC)
math(EXPR elapsed_ms "(${end} - ${start}) / 1000")
message("${out}load of a bank naming ${tuning}: ${elapsed_ms} ms")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vsthost chunk --load: ${rc} (limit ${LIMIT} s)\n${err}")
endif()
string(REGEX MATCH "setChunk: [1-9][0-9]*" taken "${out}")
if(NOT taken)
    message(FATAL_ERROR "the bank was not taken")
endif()
