#!/usr/bin/python3
"""Checks the inventory reports the unattended tests left (quiet_update_e2e.cpp) with tools
other than ours: each must be strict UTF-8 JSON, valid against the report's JSON Schema
(python3-jsonschema), and name the version that the program's own version block holds (pefile).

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
        if document.get("tool") != version:
            failures.append(f"{report.name}: tool {document.get('tool')!r}, the program's FileVersion is {version!r}")
        print(f"{report.name}: {len(document.get('scanners', []))} scanner(s) checked")
    if failures:
        raise SystemExit("\n".join(failures))


if __name__ == "__main__":
    main()
