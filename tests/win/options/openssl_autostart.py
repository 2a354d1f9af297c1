#!/usr/bin/env python3
"""The real Vantorel.exe under Wine, started from a folder without OpenSSL, against a download
host served over HTTPS on 127.0.0.1 (as "localhost", with a throwaway root the prefix trusts for
the run): the certificate tools say that OpenSSL cannot be initialised; "Verify OpenSSL" installs
the files the build made (build/openssl-files, with its HashInfo.txt) into the OpenSSL folder,
after which the tools work; a tampered crypto library is refused and deleted; an OpenSSL folder
that others can change, there before the install, is named instead of the success text. Autostart fetches
the stand-in autostart program the build made (whose digest the build put into the program),
registers its logon task and removes it again; a program with another digest registers nothing;
an older edition's task is replaced only on "Create"; an answer that comes after the window was
closed replaces nothing ("held": the host holds the autostart download until the test says so,
through files in the folder VR_TEST_DOWNLOAD_SIGNALS). The cases are the DownloadHostEndToEnd
tests of win_options_window_e2e; every run is bounded."""
import http.server, os, shutil, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loopback_tls

wine = os.environ["VR_WINE_EXEC"]
bindir = os.environ["VR_BIN"]
build = os.environ["VR_BUILD"]
driver = os.path.join(bindir, "win_options_window_e2e.exe")
files = os.path.join(build, "openssl-files")
autostart = open(os.path.join(build, "autostart", "AutoStartHarbex.exe"), "rb").read()
state = {"case": "good"}
served = []


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        served.append(self.path)
        body = None
        openssl = "/download/openssl/versionsq/"
        if self.path.startswith(openssl):
            name = self.path[len(openssl):]
            path = os.path.join(files, name)
            if "/" not in name and os.path.isfile(path):
                body = open(path, "rb").read()
                if name == "libeay32.dll" and state["case"] == "tampered":
                    body = body[:-1] + bytes([body[-1] ^ 1])
        elif self.path == "/download/startonoff/versionsq/AutoStartHarbex.exe":
            body = autostart if state["case"] == "good" else autostart + b"\0"
            if state["case"] == "held":
                signal("asked")
                # Bounded: the test releases it within seconds.
                deadline = time.monotonic() + 120
                while not os.path.exists(os.path.join(signals, "release")) and time.monotonic() < deadline:
                    time.sleep(0.05)
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        if state["case"] == "held":
            signal("answered")

    def log_message(self, *a):
        pass


work = tempfile.mkdtemp(prefix="vr_dl_tls_")
signals = os.path.join(work, "signals")


def signal(name):
    open(os.path.join(signals, name), "w").close()


trust = os.path.join(bindir, "acme_trust_root.exe")
root_pem = loopback_tls.make_certificates(work, "Vantorel download test root")
server, port = loopback_tls.serve(Handler, work)
winpath = loopback_tls.winpath


def remove_openssl_folder():
    # The prefix's C:\ProgramData\ICS-OpenSSL, through its Unix path.
    prefix = os.environ.get("WINEPREFIX") or os.path.join(build, "wineprefix")
    shutil.rmtree(os.path.join(prefix, "drive_c", "ProgramData", "ICS-OpenSSL"), ignore_errors=True)


def run(test, case):
    state["case"] = case
    served.clear()
    remove_openssl_folder()
    shutil.rmtree(signals, ignore_errors=True)
    os.makedirs(signals)
    env = dict(os.environ, VR_TEST_DOWNLOAD_PORT=str(port), VR_TEST_DOWNLOAD_CASE=case,
               VR_TEST_DOWNLOAD_SIGNALS=winpath(signals))
    r = subprocess.run([wine, driver, "--gtest_filter=DownloadHostEndToEnd." + test], env=env,
                       capture_output=True, timeout=300)
    out = r.stdout.decode("utf-8", "replace")
    print(out[-3000:])
    print("%s (%s): exit %d, %d requests served" % (test, case, r.returncode, len(served)))
    if r.returncode != 0 or "[  PASSED  ] 1 test" not in out:
        sys.exit("%s failed with the host serving %s files" % (test, case))


root = winpath(root_pem)
try:
    subprocess.run([wine, trust, root], check=True, capture_output=True, timeout=60)
    run("WithoutOpenSSLTheToolsSaySoAndVerifyOpenSSLInstallsCheckedFiles", "tampered")
    run("WithoutOpenSSLTheToolsSaySoAndVerifyOpenSSLInstallsCheckedFiles", "good")
    run("VerifyOpenSSLNamesAFolderOthersCanChangeInsteadOfSuccess", "good")
    run("AutostartRegistersItsLogonTaskAndRemovesItAgain", "wrong")
    run("AutostartRegistersItsLogonTaskAndRemovesItAgain", "good")
    run("AnOlderEditionsTaskIsReplacedOnlyWhenTheUserSaysSo", "good")
    run("AnAnswerAfterTheWindowClosedReplacesNothing", "held")
finally:
    remove_openssl_folder()
    subprocess.run([wine, trust, "--remove", root], capture_output=True, timeout=60)
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)
print("ok")
