#!/bin/sh
# The manifests setupkit pack --winget wrote for the cases of
# WingetSchemaCases (packer_tests, run before this as the fixture
# winget_manifests), validated against the Windows package manager's
# published schemas (../shared/fixtures/winget) and read back value by
# value (validate_winget_manifests.py). Needs the schemas and Debian's
# python3, python3-yaml and python3-jsonschema: skipped without them
# (status 77), failed under CI=true.
# Usage: winget_manifests_test.sh CASES_DIR SCHEMA_DIR
set -u
cases=${1:?usage: winget_manifests_test.sh CASES_DIR SCHEMA_DIR}
schemas=${SETUPKIT_SHARED_DIR:+$SETUPKIT_SHARED_DIR/fixtures/winget}
schemas=${schemas:-${2:?usage: winget_manifests_test.sh CASES_DIR SCHEMA_DIR}}
. "$(dirname "$0")/../support/capability.sh"
[ -f "$schemas/manifest.installer.1.28.0.json" ] ||
  skip_unless_ci "the package manager's schemas are not in $schemas (the shared fixtures beside the checkout)"
# Debian's Python, whose modules python3-yaml and python3-jsonschema are
# (another python3 on PATH, such as a pyenv one, does not see them).
python=/usr/bin/python3
[ -x "$python" ] || skip_unless_ci "Debian's python3 ($python) is not installed"
"$python" -c 'import yaml' 2>/dev/null || skip_unless_ci "python3-yaml is not installed"
"$python" -c 'import jsonschema' 2>/dev/null || skip_unless_ci "python3-jsonschema is not installed"
[ -d "$cases" ] || { echo "FAILED: no cases in $cases (the fixture winget_manifests writes them)"; exit 1; }
exec "$python" "$(dirname "$0")/validate_winget_manifests.py" "$cases" "$schemas"
