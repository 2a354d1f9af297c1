"""HTTPS servers of the script tests on 127.0.0.1, as "localhost": a throwaway root and a
server certificate made with the openssl tool in a work folder, the server, and Windows paths
of Unix files (Wine's Z: drive)."""
import http.server, os, ssl, subprocess, threading


def make_certificates(work, root_name):
    """root.pem (a CA) and localhost.pem/.key signed by it, in the folder work."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=work, check=True, capture_output=True, timeout=60)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key", "-out", "root.pem", "-days", "2",
            "-subj", "/CN=" + root_name, "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "localhost.key", "-out", "localhost.csr",
            "-subj", "/CN=localhost")
    with open(os.path.join(work, "ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "localhost.csr", "-CA", "root.pem", "-CAkey", "root.key", "-CAcreateserial",
            "-out", "localhost.pem", "-days", "2", "-extfile", "ext.cnf")
    return os.path.join(work, "root.pem")


def serve(handler, work):
    """Starts a threading HTTPS server on 127.0.0.1 with the certificate of work; gives it and its port."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(work, "localhost.pem"), os.path.join(work, "localhost.key"))
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, server.server_address[1]


def winpath(p):
    return "Z:" + p.replace("/", "\\")
