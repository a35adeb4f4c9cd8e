# One short fuzz run from the seed corpus: new inputs go to a fresh working
# corpus, so that the seeds stay as the generator made them and every run
# starts from the same inputs.
#   -DFUZZER=target -DSEEDS=folder -DWORK=folder -DARGS=a|b|c
string(REPLACE "|" ";" args "${ARGS}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${FUZZER}" ${args} "${WORK}" "${SEEDS}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${FUZZER}: exit ${rc}")
endif()
