# Makes the seeds, then replays them and the kept regression inputs.
execute_process(COMMAND ${SEEDS} ${CORPUS} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${TARGET} ${CORPUS}/${NAME} ${REGRESSIONS} COMMAND_ERROR_IS_FATAL ANY)
