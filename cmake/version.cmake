# Writes the game's version into a source file at every build, rewriting it
# only when it changed (so that an unchanged version recompiles nothing).
#
#   cmake -DRELEASE=1.0.0 [-DFIXED=V] -DSOURCE_DIR=S [-DGIT=git] -DOUTPUT=F [-DFORMAT=text] -P version.cmake
#
# FORMAT=text writes the version alone (tools/package.sh).
#
# FIXED, when given (-DTWOFOLD_VERSION), is the version as it is: a
# distribution's package version. Otherwise a git checkout whose commit is
# not the release's tag (v1.0.0) is a snapshot after that release,
# 1.0.0+git.<commit time, UTC>.<short hash>, which sorts above it as a Debian
# version does; a tree without git history is the release itself.
cmake_minimum_required(VERSION 3.25)
if(FIXED)
  set(version "${FIXED}")
else()
  set(version "${RELEASE}")
  if(GIT AND EXISTS "${SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" tag --points-at HEAD
                    OUTPUT_VARIABLE tags RESULT_VARIABLE tags_rc ERROR_QUIET)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
                      "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%cd.%h --date=format-local:%Y%m%d%H%M%S HEAD
                    OUTPUT_VARIABLE snapshot RESULT_VARIABLE log_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "." "\\." release_re "${RELEASE}")
    string(REGEX MATCH "(^|\n)v?${release_re}(\n|$)" tagged "${tags}")
    if(log_rc EQUAL 0 AND snapshot AND NOT (tags_rc EQUAL 0 AND tagged))
      set(version "${RELEASE}+git.${snapshot}")
    endif()
  endif()
endif()
set(text "// Written by cmake/version.cmake at every build.\n#include \"platform/sdl/version.hpp\"\n\nnamespace tf::sdl {\nconst char kVersion[] = \"${version}\";\n}  // namespace tf::sdl\n")
if(FORMAT STREQUAL "text")
  set(text "${version}\n")
endif()
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
