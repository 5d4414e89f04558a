# Works out the game's version from the tree and writes it where it is
# shown, at every build, rewriting a file only when it changed (so that an
# unchanged version recompiles nothing).
#
#   cmake -DRELEASE=1.0.0 [-DFIXED=V] -DSOURCE_DIR=S [-DGIT=git] [-DOUTPUT=F] [-DFORMAT=text]
#         [-DHEADER=H -DNAMESPACE=N]
#         [-DTEMPLATES=IN;OUT;IN;OUT...] -P version.cmake
#
# The release is a property of the tree, not of a tag: a tree whose top
# debian/changelog entry names a distribution (not UNRELEASED) and the
# release in project() is that release, unless it is a later commit. A
# commit is later when its commit time is after the entry's date
# (tools/release.sh commits the release at the entry's own second). The
# commit comes from git when SOURCE_DIR is the top of a git checkout, or
# from cmake/archive-commit.txt, which `git archive` fills (export-subst). A
# later commit is a snapshot: RELEASE+git.<commit time, UTC>.<first 12
# digits of its hash>, which sorts above the release as a Debian version
# does; its length is fixed, whatever git's settings or the repository's
# size. A top entry that is UNRELEASED (tools/package.sh writes one into its
# copy of a snapshot) is a snapshot of that entry's version. A tree with
# neither git nor a filled archive file is what its change log says.
#
# FIXED, when given (-DTWOFOLD_VERSION), is the version as it is: a
# distribution's package version.
#
# OUTPUT gets the C++ source of the version (kVersion in NAMESPACE, declared
# by HEADER; the desktop's by default), or with FORMAT=text four lines:
# the version, its day (YYYY-MM-DD), "release" or "snapshot", and the commit
# (or nothing). TEMPLATES are pairs of files: each IN is written to its OUT
# with @VERSION@, @VERSION_DATE@ and @SNAPSHOT_RELEASE@ (an AppStream
# <release> of the snapshot, or nothing) filled in.
cmake_minimum_required(VERSION 3.25)

function(epoch_of_date text out)
  execute_process(COMMAND date -u -d "${text}" +%s OUTPUT_VARIABLE e RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT e MATCHES "^[0-9]+$")
    message(FATAL_ERROR "version.cmake: debian/changelog's top entry has a date that does not read: ${text}")
  endif()
  set(${out} "${e}" PARENT_SCOPE)
endfunction()

function(utc_of_epoch epoch format out)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  string(TIMESTAMP t "${format}" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out} "${t}" PARENT_SCOPE)
endfunction()

# The top entry of the change log: version, distribution, date.
file(STRINGS "${SOURCE_DIR}/debian/changelog" lines)
list(GET lines 0 head)
if(NOT head MATCHES "^twofold \\(([^)]+)\\) ([A-Za-z0-9-]+); urgency=")
  message(FATAL_ERROR "version.cmake: debian/changelog has no entry on its first line: ${head}")
endif()
set(entry_version "${CMAKE_MATCH_1}")
set(entry_distribution "${CMAKE_MATCH_2}")
set(entry_date "")
foreach(line IN LISTS lines)
  if(line MATCHES "^ -- .*>  (.+)$")
    set(entry_date "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
epoch_of_date("${entry_date}" entry_epoch)

# The commit this tree is, if it can be known.
set(commit "")
set(commit_epoch "")
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE top_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  if(top_rc EQUAL 0 AND top)
    file(REAL_PATH "${top}" top)
  endif()
  # Only a checkout whose top is this tree: a copy of it inside another
  # repository (tools/package.sh's) is not that repository's commit.
  if(top_rc EQUAL 0 AND top STREQUAL source_real)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct%n%H HEAD
                    OUTPUT_VARIABLE head_commit RESULT_VARIABLE log_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(log_rc EQUAL 0 AND head_commit MATCHES "^([0-9]+)\n([0-9a-f]+)$")
      set(commit_epoch "${CMAKE_MATCH_1}")
      set(commit "${CMAKE_MATCH_2}")
    endif()
  endif()
endif()
if(NOT commit AND EXISTS "${SOURCE_DIR}/cmake/archive-commit.txt")
  file(READ "${SOURCE_DIR}/cmake/archive-commit.txt" archived)
  # Unfilled ($Format...) outside a `git archive`.
  if(archived MATCHES "^([0-9]+) ([0-9a-f]+)")
    set(commit_epoch "${CMAKE_MATCH_1}")
    set(commit "${CMAKE_MATCH_2}")
  endif()
endif()

if(entry_distribution STREQUAL "UNRELEASED")
  set(kind snapshot)
  set(version "${entry_version}")
  utc_of_epoch("${entry_epoch}" "%Y-%m-%d" day)
elseif(commit AND commit_epoch GREATER entry_epoch)
  set(kind snapshot)
  string(SUBSTRING "${commit}" 0 12 short)
  utc_of_epoch("${commit_epoch}" "%Y%m%d%H%M%S" stamp)
  set(version "${RELEASE}+git.${stamp}.${short}")
  utc_of_epoch("${commit_epoch}" "%Y-%m-%d" day)
else()
  set(kind release)
  set(version "${RELEASE}")
  utc_of_epoch("${entry_epoch}" "%Y-%m-%d" day)
endif()
if(FIXED)
  set(version "${FIXED}")
  # A distribution's version of this release (an epoch or a revision
  # around it) is no snapshot.
  string(REGEX REPLACE "^[0-9]+:" "" upstream "${FIXED}")
  string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
  if(upstream STREQUAL RELEASE AND NOT entry_distribution STREQUAL "UNRELEASED")
    set(kind release)
  else()
    set(kind snapshot)
  endif()
endif()

function(write_if_changed path text)
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
endfunction()

if(OUTPUT)
  if(FORMAT STREQUAL "text")
    set(text "${version}\n${day}\n${kind}\n${commit}\n")
  else()
    # HEADER and NAMESPACE: where the backend that asks declares it.
    if(NOT HEADER)
      set(HEADER platform/sdl/version.hpp)
    endif()
    if(NOT NAMESPACE)
      set(NAMESPACE tf::sdl)
    endif()
    set(text "// Written by cmake/version.cmake at every build.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\nconst char kVersion[] = \"${version}\";\n}  // namespace ${NAMESPACE}\n")
  endif()
  write_if_changed("${OUTPUT}" "${text}")
endif()

set(snapshot_release "")
if(kind STREQUAL "snapshot")
  set(snapshot_release "<release version=\"${version}\" date=\"${day}\" type=\"development\"/>\n    ")
endif()
set(pairs ${TEMPLATES})
while(pairs)
  list(POP_FRONT pairs in out)
  file(READ "${in}" text)
  string(REPLACE "@VERSION@" "${version}" text "${text}")
  string(REPLACE "@VERSION_DATE@" "${day}" text "${text}")
  string(REPLACE "@SNAPSHOT_RELEASE@" "${snapshot_release}" text "${text}")
  write_if_changed("${out}" "${text}")
endwhile()
