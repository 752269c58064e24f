# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the package's
# times come from SOURCE_DATE_EPOCH, the time of the commit it is built from,
# so that the same commit packs to the same bytes wherever and whenever it is
# built, and anyone can rebuild a release's package and compare. A time the
# environment sets wins, as reproducible-builds.org asks; a tree without git
# takes the date of the changelog's newest entry, as Debian's own builds do.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C "${CPACK_TARNWICKET_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
  if(NOT git_status EQUAL 0 OR NOT commit_time MATCHES "^[0-9]+$")
    file(STRINGS "${CPACK_TARNWICKET_SOURCE_DIR}/packaging/changelog" trailer REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
    execute_process(COMMAND date -d "${changelog_date}" +%s
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
endif()
message(STATUS "The package's times: SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")
