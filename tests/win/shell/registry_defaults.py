#!/usr/bin/env python3
"""A new user's first load writes every registry default; an existing value stays."""
import os, subprocess, sys

wine = os.environ["VR_WINE_EXEC"]
probe = os.path.join(os.environ["VR_BIN"], "vr_shell_probe.exe")
base = "vr_regdef_%d" % os.getpid()
root = "HKCU\\Software\\%s64" % base


def run(*args, check=True):
    r = subprocess.run([wine, *args], capture_output=True, timeout=60)
    out = r.stdout.decode("utf-8", "replace")
    if check and r.returncode != 0:
        sys.exit("failed: %s -> %d\n%s%s" % (args, r.returncode, out, r.stderr.decode("utf-8", "replace")))
    return out


def values(sub):
    out = run("reg", "query", root + "\\" + sub, check=False)
    rows = {}
    for line in out.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            rows[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
    return rows


run("reg", "delete", root, "/f", check=False)
run("reg", "add", root + "\\Custom", "/v", "HColorStart", "/d", "$00112233", "/f")
try:
    out = run(probe, "defaults", base)
    custom, selfcert, update = values("Custom"), values("SelfCert"), values("Update")
    errors = []
    if len(custom) != 110: errors.append("Custom holds %d values, not 110" % len(custom))
    if len(selfcert) != 32: errors.append("SelfCert holds %d values, not 32" % len(selfcert))
    if update: errors.append("Update holds values: %s" % update)
    if custom.get("HColorStart") != ("REG_SZ", "$00112233"): errors.append("HColorStart changed: %s" % (custom.get("HColorStart"),))
    if custom.get("HColorEnd") != ("REG_SZ", "$00ECD0AE"): errors.append("HColorEnd: %s" % (custom.get("HColorEnd"),))
    if custom.get("ReadColorStart", ("",))[0] != "REG_DWORD": errors.append("ReadColorStart: %s" % (custom.get("ReadColorStart"),))
    for name in ("QuietMode", "LastCheck"):
        if name in custom: errors.append(name + " written")
    pw = selfcert.get("PrivKeyPassword_Text", ("", ""))
    if pw[0] != "REG_BINARY": errors.append("PrivKeyPassword_Text is %s, not protected" % (pw,))
    if "quirtanv".encode("utf-16-le").hex().upper() in pw[1].upper(): errors.append("pass phrase in the clear")
    if "pass=quirtanv" not in out: errors.append("pass phrase does not read back: " + out)
    # A second load changes nothing.
    run(probe, "defaults", base)
    if values("Custom") != custom or values("SelfCert") != selfcert: errors.append("second load changed values")
    if errors:
        sys.exit("\n".join(errors))
    print("ok: Custom %d, SelfCert %d, Update %d" % (len(custom), len(selfcert), len(update)))
finally:
    run("reg", "delete", root, "/f", check=False)
