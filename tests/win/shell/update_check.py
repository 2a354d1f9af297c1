#!/usr/bin/env python3
"""The update check against pages served on 127.0.0.1: newer, equal and older are told apart,
and a host that does not answer (or is not there) returns within the timeout."""
import http.server, os, socket, subprocess, sys, threading, time

wine = os.environ["VR_WINE_EXEC"]
probe = os.path.join(os.environ["VR_BIN"], "vr_shell_probe.exe")
pages = os.path.join(os.environ["VR_SOURCE"], "tests", "fixtures", "shell", "update")
base = "vr_update_%d" % os.getpid()
root = "HKCU\\Software\\%s64\\Update" % base
current = {"page": "newer.html"}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path != "/webupdatesq.html":
            self.send_error(404)
            return
        body = open(os.path.join(pages, current["page"]), "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *a):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
# A host that accepts the connection and never answers.
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(8)
held = []
threading.Thread(target=lambda: [held.append(silent.accept()) for _ in range(8)], daemon=True).start()
# A port nobody listens on.
closed = socket.socket()
closed.bind(("127.0.0.1", 0))
closed_port = closed.getsockname()[1]
closed.close()


def run(*args, check=True):
    r = subprocess.run([wine, *args], capture_output=True, timeout=60)
    if check and r.returncode != 0:
        sys.exit("failed: %s -> %d\n%s%s" % (args, r.returncode, r.stdout.decode("utf-8", "replace"),
                                              r.stderr.decode("utf-8", "replace")))
    return r.stdout.decode("utf-8", "replace").strip()


def check(port):
    run("reg", "add", root, "/v", "UpdateHost", "/d", "127.0.0.1", "/f")
    run("reg", "add", root, "/v", "UpdatePort", "/t", "REG_DWORD", "/d", str(port), "/f")
    start = time.monotonic()
    out = run(probe, "update", base, "3.2.8.0")
    fields = dict(f.split("=", 1) for f in out.split())
    fields["wall"] = time.monotonic() - start
    return fields


errors = []
try:
    for page, version, order in [("newer.html", "3.3.0", "newer"), ("equal.html", "3.2.8", "equal"),
                                 ("older.html", "2.37", "older")]:
        current["page"] = page
        f = check(server.server_address[1])
        print(page, f)
        if f.get("version") != version or f.get("order") != order or f.get("product") != "Vantorel":
            errors.append("%s: %s" % (page, f))
    for name, port in [("silent host", silent.getsockname()[1]), ("closed port", closed_port)]:
        f = check(port)
        print(name, f)
        if f.get("order") != "none" or f.get("result") != "0":
            errors.append("%s: %s" % (name, f))
        if int(f.get("ms", "99999")) > 6000:
            errors.append("%s held the caller %s ms" % (name, f.get("ms")))
finally:
    run("reg", "delete", "HKCU\\Software\\%s64" % base, "/f", check=False)
    server.shutdown()
if errors:
    sys.exit("\n".join(errors))
print("ok")
