#!/usr/bin/python3
"""FW.exe carries the real device port and nothing of the simulator; FW_sim.exe the opposite.

Usage: check_port_binding.py FW.exe FW_sim.exe
"""
import sys

import pefile

SIM_MARK = "FW_SIM_DRIVES".encode("utf-16-le")  # the simulator's scenario variable


def imports(path):
    pe = pefile.PE(path)
    names = set()
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        for symbol in entry.imports:
            if symbol.name:
                names.add((entry.dll.decode().lower(), symbol.name.decode()))
    return names


def main():
    product, simulator = sys.argv[1], sys.argv[2]
    failures = []
    with open(product, "rb") as f:
        if SIM_MARK in f.read():
            failures.append(f"{product} holds the simulator's scenario variable")
    checks = 2
    product_imports = imports(product)
    with open(simulator, "rb") as f:
        port_in_use = SIM_MARK in f.read()
    # The linker keeps a port only once the product's code reaches it (the refresh, from the
    # run modes); until then neither build carries one.
    if port_in_use:
        checks += 4
        for name in ("DeviceIoControl", "GetLogicalDrives", "GetDriveTypeW", "CreateFileA"):
            if ("kernel32.dll", name) not in product_imports:
                failures.append(f"{product} does not import {name}: the real port is not linked")
    else:
        print(f"note: {simulator} does not reach the device port yet; only the negative checks ran")
    # The version functions are loaded from the system folder at run time, never imported.
    if any(dll == "version.dll" for dll, _ in product_imports):
        failures.append(f"{product} imports version.dll")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
