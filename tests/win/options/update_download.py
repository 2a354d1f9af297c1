#!/usr/bin/env python3
"""The options window's update under Wine against pages served over HTTPS on 127.0.0.1 (as
"localhost", with a throwaway root the prefix trusts for the run): a download whose SHA-256
digest matches the page is started (it writes a marker file), the watched services are asked to
stop and the program ends; a download whose digest differs, or a page without a digest, is never
started, is deleted, and stops nothing. A server whose certificate the prefix does not trust
gets no request through. A download that trickles in over a minute completes, its progress
reported as it comes; one whose host falls silent ends with the download error, without a file.
Every run is bounded in time."""
import hashlib, http.server, os, shutil, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loopback_tls

wine = os.environ["VR_WINE_EXEC"]
bindir = os.environ["VR_BIN"]
probe = os.path.join(bindir, "vr_update_probe.exe")
payload = open(os.path.join(bindir, "vr_update_payload.exe"), "rb").read()
good = hashlib.sha256(payload).hexdigest().upper()
state = {"control": good, "marker": "", "mode": "whole"}
release = threading.Event()  # ends the silent host's wait


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        requests["count"] += 1
        if self.path == "/webupdatesq.html":
            body = ("<HTML><HEAD>\n"
                    '<META NAME="mxProduct" CONTENT="Vantorel">\n'
                    '<META NAME="mxVersion" CONTENT="3.3.0.0">\n'
                    '<META NAME="mxClientSideName" CONTENT="VantorelUpdate.exe">\n'
                    '<META NAME="mxDownload" CONTENT="/files/VantorelUpdate.exe">\n'
                    '<META NAME="mxRunParameters" CONTENT="%s">\n'
                    '<META NAME="mxControl" CONTENT=" %s ">\n'
                    "</HEAD></HTML>\n" % (state["marker"], state["control"])).encode()
        elif self.path == "/files/VantorelUpdate.exe":
            body = payload
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body is payload and state["mode"] == "trickle":
            # Sixty pieces, one a second: a minute of data that keeps coming.
            pieces = 60
            step = (len(body) + pieces - 1) // pieces
            for i in range(pieces):
                self.wfile.write(body[i * step:(i + 1) * step])
                self.wfile.flush()
                time.sleep(1)
            return
        if body is payload and state["mode"] == "silent":
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            release.wait(200)  # then nothing more: the client has to give up by itself
            return
        self.wfile.write(body)

    def log_message(self, *a):
        pass


work = tempfile.mkdtemp(prefix="vr_upd_tls_")
trust = os.path.join(bindir, "acme_trust_root.exe")
root_pem = loopback_tls.make_certificates(work, "Vantorel update test root")
server, port = loopback_tls.serve(Handler, work)
requests = {"count": 0}
winpath = loopback_tls.winpath


def case(name, control, expect_run, mode="whole", timeout=60):
    requests["count"] = 0
    state["mode"] = mode
    folder = tempfile.mkdtemp(prefix="vr_upd_")
    try:
        marker = os.path.join(folder, "ran.txt")
        state["marker"] = winpath(marker)
        state["control"] = control
        svc = "vr_upd_missing_%d" % os.getpid()
        with open(os.path.join(folder, "Vantorel.ini"), "w") as f:
            f.write("[Services]\r\nName: %s\r\n" % svc)
        r = subprocess.run([wine, probe, str(port), winpath(folder)], capture_output=True, timeout=timeout)
        out = r.stdout.decode("utf-8", "replace").strip()
        print(name, "->", out)
        fields = dict(w.split("=", 1) for w in out.split())
        if mode == "silent":
            # The page came; the download stopped coming: one download error, nothing kept or run.
            if fields.get("result") != "0" or fields.get("errors") != "1" or fields.get("terminated") != "0":
                sys.exit("%s: a silent host did not end in the download error: %s" % (name, out))
            if os.path.exists(os.path.join(folder, "VantorelUpdate.exe")):
                sys.exit("%s: a partial download was kept" % name)
            return
        if mode == "trickle" and int(fields.get("progress", "0")) < 30:
            sys.exit("%s: the progress did not follow the download: %s" % (name, out))
        if fields.get("result") != "1" or fields.get("errors") != "0":
            sys.exit("%s: the download did not succeed: %s" % (name, out))
        downloaded = os.path.exists(os.path.join(folder, "VantorelUpdate.exe"))
        if downloaded != expect_run:
            sys.exit("%s: downloaded file there=%s, expected %s" % (name, downloaded, expect_run))
        if expect_run and (fields.get("terminated") != "1" or fields.get("stopped") != svc + ","):
            sys.exit("%s: services not stopped or program not ended: %s" % (name, out))
        if not expect_run and (fields.get("terminated") != "0" or fields.get("stopped", "") != ""):
            sys.exit("%s: a failed check stopped services or ended the program: %s" % (name, out))
        # The started update runs on its own; give it time to write its marker.
        deadline = time.monotonic() + (15 if expect_run else 4)
        while time.monotonic() < deadline and not os.path.exists(marker):
            time.sleep(0.2)
        ran = os.path.exists(marker)
        if ran != expect_run:
            sys.exit("%s: expected ran=%s, got ran=%s" % (name, expect_run, ran))
        if fields.get("cannot") != ("0" if expect_run else "1"):
            sys.exit("%s: OnCannotExecute count wrong: %s" % (name, out))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def untrusted():
    # Before the root is trusted: the check fails and nothing is fetched in the clear.
    requests["count"] = 0
    folder = tempfile.mkdtemp(prefix="vr_upd_")
    try:
        r = subprocess.run([wine, probe, str(port), winpath(folder)], capture_output=True, timeout=60)
        out = r.stdout.decode("utf-8", "replace").strip()
        print("untrusted ->", out)
        fields = dict(w.split("=", 1) for w in out.split())
        if fields.get("result") != "0" or fields.get("terminated") != "0" or requests["count"] != 0:
            sys.exit("untrusted server: %s, %d requests served" % (out, requests["count"]))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


root = winpath(root_pem)
try:
    untrusted()
    subprocess.run([wine, trust, root], check=True, capture_output=True, timeout=60)
    case("matching digest", good.lower(), True)
    case("different digest", hashlib.sha256(b"other").hexdigest(), False)
    case("no digest", "", False)
    case("a download trickling in for a minute", good, True, "trickle", 150)
    case("a host that falls silent", good, False, "silent", 90)
finally:
    release.set()
    subprocess.run([wine, trust, "--remove", root], capture_output=True, timeout=60)
    shutil.rmtree(work, ignore_errors=True)
print("ok")
