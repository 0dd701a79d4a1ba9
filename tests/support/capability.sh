# Sourced by the test scripts: the shell side of capability.h. A test that
# cannot run for want of something the machine or the build lacks skips
# (status 77, the entries' SKIP_RETURN_CODE) and says what is missing; under
# CI=true, where everything the tests need is there, that fails instead.
# usage: skip_unless_ci WHAT IS MISSING...
skip_unless_ci() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $* (CI=true: nothing may be missing)"
    exit 1
  fi
  echo "$*: skipped"
  exit 77
}
