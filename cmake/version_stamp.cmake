# Run at every build (cmake -P): works out the version of this build and
# writes it, only when it changed, as a C++ header and as a line of text.
#   -DPROJECT_VERSION=1.0.0 -DSOURCE_DIR=... -DGIT=/usr/bin/git
#   -DHEADER=.../skyroam_version.h -DTEXT=.../version.txt
#
# A release is the commit tagged v${PROJECT_VERSION}: it is that version
# itself. Any other commit is a build after it,
# ${PROJECT_VERSION}+gitYYYYMMDD.N.HASH (its commit date in UTC, the commits
# since the release tag, or since the first commit before there is one, and
# its short hash), which dpkg orders after the release and by date and count
# among themselves. Without git or outside a git checkout (a source tarball)
# it is the project's version.

function(git_output out)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0)
    set(${out} "${text}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(version "${PROJECT_VERSION}")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  set(release_tag "v${PROJECT_VERSION}")
  git_output(head rev-parse --verify --quiet HEAD^{commit})
  git_output(tagged rev-parse --verify --quiet "refs/tags/${release_tag}^{commit}")
  if(NOT head)
    message(WARNING "git cannot read ${SOURCE_DIR}: the version is ${PROJECT_VERSION} without the commit")
  elseif(NOT head STREQUAL tagged)
    if(tagged)
      git_output(count rev-list --count "${release_tag}..HEAD")
    else()
      git_output(count rev-list --count HEAD)
    endif()
    set(ENV{TZ} UTC)
    git_output(date show -s --format=%cd --date=format-local:%Y%m%d HEAD)
    git_output(hash rev-parse --short=7 HEAD)
    set(version "${PROJECT_VERSION}+git${date}.${count}.${hash}")
  endif()
endif()

# file(CONFIGURE) rewrites a file only when its text changes, so nothing is
# rebuilt for the same version.
file(CONFIGURE OUTPUT "${HEADER}" @ONLY CONTENT "// Made at build time by cmake/version_stamp.cmake: this build's version.
#pragma once

constexpr const char* SKYROAM_VERSION = \"${version}\";
")
file(CONFIGURE OUTPUT "${TEXT}" @ONLY CONTENT "${version}\n")
