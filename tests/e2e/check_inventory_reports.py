#!/usr/bin/python3
"""Checks the inventory reports the unattended tests left (quiet_update_e2e.cpp) with tools
other than ours: each must be strict UTF-8 JSON, valid against the report's JSON Schema
(python3-jsonschema), and name the version that the program's own version block holds (pefile).
Where the unattended tests know what the quiet run does with the picked scanner (PICKED_ACTION),
the report must say so.

usage: check_inventory_reports.py SCHEMA PROGRAM REPORT_FOLDER NAME...
Every NAME.json must be in REPORT_FOLDER; any other report there is checked too."""
import json
import pathlib
import sys

import jsonschema
import pefile


def file_version(program):
    pe = pefile.PE(program, fast_load=False)
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                value = table.entries.get(b"FileVersion")
                if value is not None:
                    return value.decode("utf-8")
    raise SystemExit(f"{program}: no FileVersion in its version block")


# The picked entry's quiet_action in the reports of quiet_update_e2e.cpp: a scanner in storage
# mode reports no version and is flashed; a driver at the package's version is left alone.
PICKED_ACTION = {"driver": "update", "storage": "update", "updater": "update", "driver_current": "current"}


def schema_refuses_faults(validator, document):
    """A schema that takes any object proves nothing: faults planted in a good report must fail."""
    import copy
    faults = []
    if document["scanners"]:
        two_picked = copy.deepcopy(document)
        two_picked["scanners"] = [dict(s, picked=True) for s in document["scanners"] * 2]
        faults.append(("two scanners picked", two_picked))
        missing = copy.deepcopy(document)
        del missing["scanners"][0]["update_available"]
        faults.append(("a field missing", missing))
        camel = copy.deepcopy(document)
        camel["scanners"][0]["updateAvailable"] = camel["scanners"][0].pop("update_available")
        faults.append(("a name not in lower case with underscores", camel))
        no_action = copy.deepcopy(document)
        del no_action["scanners"][0]["quiet_action"]
        faults.append(("no quiet action", no_action))
        bad_action = copy.deepcopy(document)
        bad_action["scanners"][0]["quiet_action"] = "flash"
        faults.append(("an unknown quiet action", bad_action))
        acting_unpicked = copy.deepcopy(document)
        acting_unpicked["scanners"][0].update(picked=False, quiet_action="update")
        faults.append(("a quiet action on an entry not picked", acting_unpicked))
        idle_pick = copy.deepcopy(document)
        idle_pick["scanners"][0].update(picked=True, quiet_action="none")
        idle_pick["scanners"][1:] = [dict(s, picked=False, quiet_action="none") for s in idle_pick["scanners"][1:]]
        faults.append(("a picked entry the quiet run would leave without a word", idle_pick))
        bad_path = copy.deepcopy(document)
        bad_path["scanners"][0]["path"] = "usb"
        faults.append(("an unknown update path", bad_path))
    four_part = copy.deepcopy(document)
    four_part["tool"] = "1.0.0.0"
    faults.append(("a tool version of four parts", four_part))
    no_tool = copy.deepcopy(document)
    del no_tool["tool"]
    faults.append(("no tool version", no_tool))
    return [what for what, fault in faults if validator.is_valid(fault)]


def main():
    schema_path, program, folder, *names = sys.argv[1:]
    schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    version = file_version(program)
    reports = sorted(pathlib.Path(folder).glob("*.json"))
    missing = [name for name in names if not (pathlib.Path(folder) / f"{name}.json").is_file()]
    if missing:
        raise SystemExit(f"reports missing in {folder}: {', '.join(missing)}")
    failures = []
    for report in reports:
        try:
            document = json.loads(report.read_bytes().decode("utf-8", errors="strict"))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            failures.append(f"{report.name}: not UTF-8 JSON: {error}")
            continue
        for error in validator.iter_errors(document):
            failures.append(f"{report.name}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
        accepted = schema_refuses_faults(validator, document)
        if accepted:
            failures.append(f"{report.name}: the schema accepts {', '.join(accepted)}")
        expected = PICKED_ACTION.get(report.stem)
        picked = [s for s in document.get("scanners", []) if s.get("picked")]
        if expected and [s.get("quiet_action") for s in picked] != [expected]:
            failures.append(f"{report.name}: the picked scanner's quiet_action is not {expected!r}: {picked}")
        if document.get("tool") != version:
            failures.append(f"{report.name}: tool {document.get('tool')!r}, the program's FileVersion is {version!r}")
        print(f"{report.name}: {len(document.get('scanners', []))} scanner(s) checked")
    if failures:
        raise SystemExit("\n".join(failures))


if __name__ == "__main__":
    main()
