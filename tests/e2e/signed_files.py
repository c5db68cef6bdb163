#!/usr/bin/python3
"""Signed programs for the end-to-end tests, made on the host with real tools.

  signed_files.py OUT_DIR FW_EXE DATA_DIR [--with-signed-builder]

Makes a throwaway code-signing certificate with openssl and, in OUT_DIR:
  tool/FW.exe              FW_EXE signed by osslsigncode, with a copy of DATA_DIR beside it
  updater/Updater.exe      FW_EXE -zip DATA_DIR (run under Wine), then signed
  signed-builder/Updater.exe  (with --with-signed-builder) the signed tool's -zip, then signed
Each signed file must pass `osslsigncode verify` against the certificate, and each updater's
archive must still be read by Info-ZIP's `unzip -t`; any failure ends this script with 1.
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "..", "scripts", "wine-run")


def run(*command, accept=(0,)):
    print("+", " ".join(command), flush=True)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(result.stdout, flush=True)
    if result.returncode not in accept:
        sys.exit("failed (exit code %d): %s" % (result.returncode, " ".join(command)))
    return result.stdout


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def make_certificate(folder):
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
        "-days", "2", "-subj", "/CN=Quorvel Test Signing", "-addext", "extendedKeyUsage=codeSigning",
        "-addext", "keyUsage=critical,digitalSignature")
    return key, cert


def sign(key, cert, unsigned, signed):
    if os.path.exists(signed):
        os.remove(signed)
    run("osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "Quorvel Firmware Tool",
        "-h", "sha256", "-in", unsigned, "-out", signed)
    # A self-signed certificate is its own root: trusted through -CAfile, verify passes.
    report = run("osslsigncode", "verify", "-CAfile", cert, "-in", signed)
    if "Signature verification: ok" not in report:
        sys.exit("verify did not report a good signature for " + signed)


def build_updater(tool, data, output):
    os.makedirs(os.path.dirname(output), exist_ok=True)
    if os.path.exists(output):
        os.remove(output)
    run(WINE_RUN, tool, "-zip", windows_path(data), windows_path(output))
    if not os.path.isfile(output):
        sys.exit("the builder wrote no " + output)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 3:
        sys.exit(__doc__)
    out, fw_exe, data = args
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "tool"))
    key, cert = make_certificate(out)

    tool = os.path.join(out, "tool", "FW.exe")
    sign(key, cert, fw_exe, tool)
    shutil.copytree(data, os.path.join(out, "tool", "Data"))

    builds = [(fw_exe, "updater")]
    if "--with-signed-builder" in sys.argv:
        builds.append((tool, "signed-builder"))
    for builder, name in builds:
        unsigned = os.path.join(out, name, "unsigned", "Updater.exe")
        build_updater(builder, data, unsigned)
        signed = os.path.join(out, name, "Updater.exe")
        sign(key, cert, unsigned, signed)
        # 1 is Info-ZIP's warning that the archive's offsets count from behind the program.
        listing = run("unzip", "-t", signed, accept=(0, 1))
        if "No errors detected" not in listing:
            sys.exit("unzip -t found errors in " + signed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
