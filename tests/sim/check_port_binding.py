#!/usr/bin/python3
"""FW.exe carries the real device port and nothing of the simulator; FW_sim.exe the opposite.
The same for the file-system layer's failure injection: only FW_sim.exe has it.

Usage: check_port_binding.py FW.exe FW_sim.exe     (either build: 32-bit or 64-bit)
"""
import sys

import pefile

# Every way the simulator is reached: its scenario variables, in both text widths.
SIM_HOOKS = ["FW_SIM_DRIVES", "FW_SIM_STORAGE", "FW_SIM_"]
# The failure injection of the file-system layer: its variable, and the call only its recorder makes.
FILE_FAILURE_HOOK = "FW_SIM_FILE_FAILURE"
FILE_FAILURE_RECORDER_IMPORT = ("advapi32.dll", "ConvertSecurityDescriptorToStringSecurityDescriptorW")
# The calls only the real port makes.
PORT_IMPORTS = ["DeviceIoControl", "GetLogicalDrives", "GetDriveTypeW", "CreateFileA"]


def imports(path):
    pe = pefile.PE(path)
    names = set()
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        for symbol in entry.imports:
            if symbol.name:
                names.add((entry.dll.decode().lower(), symbol.name.decode()))
    return names


def holds(data, text):
    return text.encode("ascii") in data or text.encode("utf-16-le") in data


def main():
    product, simulator = sys.argv[1], sys.argv[2]
    with open(product, "rb") as f:
        product_bytes = f.read()
    with open(simulator, "rb") as f:
        simulator_bytes = f.read()
    product_imports, simulator_imports = imports(product), imports(simulator)
    checks = []  # (what, passed)
    for hook in SIM_HOOKS:
        checks.append((f"{product} holds no simulator hook {hook}", not holds(product_bytes, hook)))
    checks.append((f"{simulator} reads its scenario ({SIM_HOOKS[0]})", holds(simulator_bytes, SIM_HOOKS[0])))
    checks.append((f"{product} holds no file-system failure injection ({FILE_FAILURE_HOOK})",
                   not holds(product_bytes, FILE_FAILURE_HOOK)))
    checks.append((f"{product} has no recorder of the file-system calls",
                   FILE_FAILURE_RECORDER_IMPORT not in product_imports))
    checks.append((f"{simulator} can fail its file-system calls ({FILE_FAILURE_HOOK})",
                   holds(simulator_bytes, FILE_FAILURE_HOOK)))
    checks.append((f"{simulator} records the file-system calls", FILE_FAILURE_RECORDER_IMPORT in simulator_imports))
    for name in PORT_IMPORTS:
        checks.append((f"{product} imports {name} (the real port is linked)", ("kernel32.dll", name) in product_imports))
    checks.append((f"{simulator} does not import DeviceIoControl (no real port)",
                   ("kernel32.dll", "DeviceIoControl") not in simulator_imports))
    # The version functions are loaded from the system folder at run time, never imported.
    for path, found in ((product, product_imports), (simulator, simulator_imports)):
        checks.append((f"{path} does not import version.dll", all(dll != "version.dll" for dll, _ in found)))
    failed = [what for what, passed in checks if not passed]
    for what in failed:
        print("FAIL:", what)
    print(f"{len(checks) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
