"""Validates the package manager's manifests of each case below CASES_DIR
(CASE/Setup.exe, CASE/manifests/*.yaml, as WingetSchemaCases writes them)
against the published schemas in SCHEMA_DIR, and checks the values the
package manager acts on: the identifier and version, how it runs the setup
(switches, modes, scope, elevation), what each exit code means, the SHA-256
of the setup it downloads, and the uninstall entry it looks for afterwards.

The expected values are the setup's own facts, written down here once more
on purpose: the test is their second statement, not a copy of the packer's.

Usage: validate_winget_manifests.py CASES_DIR SCHEMA_DIR
"""
import hashlib
import json
import pathlib
import sys

import jsonschema
import yaml

MANIFEST_VERSION = "1.28.0"

# How the setup is run without anybody at it, and the package manager's
# tokens for the paths it fills in. /D= takes the rest of the command line.
SWITCHES = {
    "Silent": "/S",
    "SilentWithProgress": "/PASSIVE",
    "Log": '/LOG="<LOGPATH>"',
    "InstallLocation": "/D=<INSTALLPATH>",
}
# The setup's exit codes and what the package manager is to make of them;
# 0 (installed) may not be listed, 1603 (failed) is left to the package
# manager's own report.
EXIT_CODES = {
    3010: "rebootRequiredToFinish",
    1602: "cancelledByUser",
    1618: "installInProgress",
    1638: "downgrade",
    87: "invalidParameter",
    112: "diskFull",
    32: "packageInUse",
}

SAMPLE_URL = "https://kelmora.example/notes/KelmoraNotes-2.1-Setup.exe"
SAMPLE = {
    "id": "KelmoraSoftware.KelmoraNotes",
    "version": "2.1",
    "url": SAMPLE_URL,
    "locale": {
        "Publisher": "Kelmora Software",
        "PackageName": "Kelmora Notes",
        "PackageUrl": "https://kelmora.example/notes",
        "PublisherSupportUrl": "https://kelmora.example/notes/help",
        "License": "Proprietary",
        "ShortDescription": "A small notebook: one window, one file of plain-text notes.",
    },
    "entry": {
        "DisplayName": "Kelmora Notes",
        "Publisher": "Kelmora Software",
        "DisplayVersion": "2.1",
        "ProductCode": "Kelmora Notes",
    },
    "errors": {},
}

CASES = {
    "sample-x64": dict(SAMPLE, architecture="x64"),
    "sample-x86": dict(SAMPLE, architecture="x86"),
    # No company, URL, licence or description: each left out, and the
    # schemas name exactly those gaps.
    "incomplete": {
        "id": "KelmoraNotes.KelmoraNotes",
        "version": "2.1",
        "architecture": "x64",
        "url": None,
        "locale": {"PackageName": "Kelmora Notes"},
        "entry": {"DisplayName": "Kelmora Notes", "DisplayVersion": "2.1", "ProductCode": "Kelmora Notes"},
        "errors": {
            "installer": ["'InstallerUrl' is a required property"],
            "defaultLocale": [
                "'License' is a required property",
                "'Publisher' is a required property",
                "'ShortDescription' is a required property",
            ],
        },
    },
    # Texts a YAML reader could take for something else.
    "quoting": {
        "id": "Yes.\u00dc-NotesYes",
        "version": "1.0",
        "architecture": "x64",
        "url": "https://example.com/get?file=Setup.exe&v=1.0#top",
        "locale": {
            "Publisher": "Tab\there & O'Brien: \"Co\" # 1",
            "PackageName": "\u00dc-Notes: \"Yes\"",
            "License": "Proprietary",
            "ShortDescription": "Notes \u2013 a dash, 'quotes' and a # sign",
        },
        "entry": {
            "DisplayName": "No",
            "Publisher": "Tab\there & O'Brien: \"Co\" # 1",
            "DisplayVersion": "1.0",
            "ProductCode": "No",
        },
        "errors": {},
    },
}

failures = []


def fail(case, text):
    failures.append(f"{case}: {text}")


def expect(case, what, got, want):
    if got != want:
        fail(case, f"{what}: {got!r}, expected {want!r}")


def manifest_type(path):
    name = path.name
    if name.endswith(".installer.yaml"):
        return "installer"
    if ".locale." in name:
        return "defaultLocale"
    return "version"


def check_case(case, want, folder, schemas):
    files = sorted((folder / "manifests").glob("*.yaml"))
    docs = {}
    for path in files:
        kind = manifest_type(path)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if not text.startswith(f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}."):
            fail(case, f"{path.name}: no schema comment for {kind} on the first line")
        doc = yaml.safe_load(text)
        docs[kind] = doc
        errors = sorted(e.message for e in jsonschema.Draft7Validator(schemas[kind]).iter_errors(doc))
        expect(case, f"{path.name}: the schema's errors", errors, want["errors"].get(kind, []))
        expect(case, f"{path.name}: ManifestType", doc.get("ManifestType"), kind)
        expect(case, f"{path.name}: ManifestVersion", doc.get("ManifestVersion"), MANIFEST_VERSION)
        expect(case, f"{path.name}: PackageIdentifier", doc.get("PackageIdentifier"), want["id"])
        expect(case, f"{path.name}: PackageVersion", doc.get("PackageVersion"), want["version"])
        expect(case, f"{path.name}: the file's name", path.name.split(".yaml")[0].startswith(want["id"]), True)
    if sorted(docs) != ["defaultLocale", "installer", "version"]:
        fail(case, f"manifests {sorted(docs)}, expected one of each kind")
        return

    expect(case, "DefaultLocale", docs["version"].get("DefaultLocale"), "en-US")
    locale = docs["defaultLocale"]
    expect(case, "PackageLocale", locale.get("PackageLocale"), "en-US")
    texts = {k: v for k, v in locale.items()
             if k not in ("PackageIdentifier", "PackageVersion", "PackageLocale", "ManifestType", "ManifestVersion")}
    expect(case, "the default locale's texts", texts, want["locale"])

    installer = docs["installer"]
    expect(case, "InstallerType", installer.get("InstallerType"), "exe")
    expect(case, "Scope", installer.get("Scope"), "machine")
    expect(case, "InstallModes", sorted(installer.get("InstallModes") or []),
           ["interactive", "silent", "silentWithProgress"])
    expect(case, "InstallerSwitches", installer.get("InstallerSwitches"), SWITCHES)
    codes = {}
    for entry in installer.get("ExpectedReturnCodes") or []:
        code = entry.get("InstallerReturnCode")
        if code in codes:
            fail(case, f"exit code {code} listed twice")
        codes[code] = entry.get("ReturnResponse")
    expect(case, "ExpectedReturnCodes", codes, EXIT_CODES)
    expect(case, "UpgradeBehavior", installer.get("UpgradeBehavior"), "install")
    expect(case, "ElevationRequirement", installer.get("ElevationRequirement"), "elevatesSelf")
    expect(case, "ProductCode", installer.get("ProductCode"), want["entry"]["ProductCode"])
    expect(case, "AppsAndFeaturesEntries", installer.get("AppsAndFeaturesEntries"), [want["entry"]])

    setups = installer.get("Installers") or []
    expect(case, "installers", len(setups), 1)
    if not setups:
        return
    setup = setups[0]
    expect(case, "Architecture", setup.get("Architecture"), want["architecture"])
    expect(case, "InstallerUrl", setup.get("InstallerUrl"), want["url"])
    digest = hashlib.sha256((folder / "Setup.exe").read_bytes()).hexdigest().upper()
    expect(case, "InstallerSha256 (of Setup.exe)", str(setup.get("InstallerSha256")).upper(), digest)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    cases_dir, schema_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    schemas = {}
    for kind in ("version", "installer", "defaultLocale"):
        with open(schema_dir / f"manifest.{kind}.{MANIFEST_VERSION}.json", encoding="utf-8") as f:
            schemas[kind] = json.load(f)
        jsonschema.Draft7Validator.check_schema(schemas[kind])
    for case, want in CASES.items():
        folder = cases_dir / case
        if not folder.is_dir():
            fail(case, f"not written ({folder})")
            continue
        check_case(case, want, folder, schemas)
    unexpected = sorted(p.name for p in cases_dir.iterdir() if p.name not in CASES)
    if unexpected:
        fail("cases", f"not checked here: {unexpected}")
    for line in failures:
        print("FAILED:", line)
    if failures:
        return 1
    print(f"{len(CASES)} cases: every manifest valid against the {MANIFEST_VERSION} schemas"
          " (the incomplete case's gaps as expected), every value as the setup has it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
