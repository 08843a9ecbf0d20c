# Read by cpack before it makes the package: every date in it (the ar members, the tar
# members, the gzip headers) is SOURCE_DATE_EPOCH, which is the last commit's date
# where the builder has not set one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_VELTIS_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND commit_date MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_date})
  endif()
endif()
