# Read by cpack before it makes the package: every date in it (the ar members, the tar
# members, the gzip headers) is SOURCE_DATE_EPOCH. Where the builder has not set one, it
# is the last commit's date, or, outside a git checkout (or without git), the date of
# the changelog's latest entry, as Debian's own packages take it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_VELTIS_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT source_date MATCHES "^[0-9]+$")
    file(STRINGS "${CPACK_VELTIS_SOURCE_DIR}/packaging/changelog" trailer REGEX "^ -- .*  " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*  " "" changelog_date "${trailer}")
    execute_process(COMMAND date -d "${changelog_date}" +%s
                    OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  endif()
  if(status EQUAL 0 AND source_date MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${source_date})
  endif()
endif()
