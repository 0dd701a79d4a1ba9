#!/bin/sh
# The closing lines of `make test`: what each tree's CTest run counted
# (BUILD_DIR/TREE/ctest-results.xml, CTest's JUnit output), as
#   TREE: N tests: N passed, N failed, N skipped
# with the entries that failed or skipped beneath (and, for an entry that
# runs a whole GoogleTest program, the tests in it that skipped). Exits 1
# when a tree failed or left no results.
# usage: test-summary.sh BUILD_DIR TREE...
build=$1
shift
status=0
echo "Test summary:"
for tree in "$@"; do
  results=$build/$tree/ctest-results.xml
  if [ ! -f "$results" ]; then
    echo "  $tree: no results (its tests did not run)"
    status=1
    continue
  fi
  awk -v tree="$tree" '
    function attribute(line, name,   rest) {
      if (!match(line, name "=\"[^\"]*\"")) return ""
      rest = substr(line, RSTART + length(name) + 2, RLENGTH - length(name) - 3)
      gsub(/&quot;/, "\"", rest); gsub(/&lt;/, "<", rest); gsub(/&gt;/, ">", rest); gsub(/&amp;/, "\\&", rest)
      return rest
    }
    /^<testsuite/ { suite = 1 }
    suite && /^[ \t]*tests="/ { tests = attribute($0, "tests") }
    suite && /^[ \t]*failures="/ { failures = attribute($0, "failures") }
    suite && /^[ \t]*skipped="/ { skipped = attribute($0, "skipped") }
    suite && /^[ \t]*disabled="/ { disabled = attribute($0, "disabled") }
    suite && /^[ \t]*>/ { suite = 0 }
    /<testcase / {
      name = attribute($0, "name"); state = attribute($0, "status")
      if (state == "fail") listed = listed "\n    failed: " name
      if (state == "notrun" || state == "disabled") listed = listed "\n    skipped: " name
    }
    # Inside an entry that ran a whole program: the tests that skipped.
    state != "run" && /\[  SKIPPED \] [A-Za-z_]/ && !/listed below/ {
      sub(/.*\[  SKIPPED \] /, ""); sub(/ \([0-9]+ ms\)$/, "")
      if (index(name, $0) != 1 && !seen[name SUBSEP $0]++) listed = listed "\n      " $0
    }
    END {
      passed = tests - failures - skipped - disabled
      printf "  %s: %d tests: %d passed, %d failed, %d skipped%s\n", tree, tests, passed, failures, skipped + disabled, listed
      exit failures > 0
    }' "$results" || status=1
done
exit $status
