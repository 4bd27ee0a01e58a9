"""A substitute for the cloud service on 127.0.0.1, for tests and as the development cloud. Standard
library only.

Run: /usr/bin/python3 server.py [--port N] [--self-signed-tls] [--publish-runtime-bundle]
  --self-signed-tls  speaks https with a fresh self-signed certificate (made with the openssl tool),
                     which no verifying client accepts.
  --publish-runtime-bundle  builds a Python runtime bundle from Debian's python3 and publishes its
                     address and SHA-256, so the application's first-run setup installs it for real.
Prints "listening <base URL>" once it accepts requests and exits when its standard input closes (or
on Ctrl-C), so it never outlives the program that started it.
"""

import argparse
import os
import ssl
import subprocess
import sys
import tempfile
import threading

# Keeps the source tree free of compiled files.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cloud_tasks  # noqa: E402
import products  # noqa: E402
import releases  # noqa: E402
import runtime_bundle  # noqa: E402
import sign_in  # noqa: E402
import users  # noqa: E402
from fake_http import FakeService, serve  # noqa: E402

ENDPOINT_GROUPS = [cloud_tasks, runtime_bundle, releases, sign_in, users, products]


def use_self_signed_tls(server, service):
    folder = tempfile.mkdtemp(prefix="fake-cloud-tls-")
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    service.base_url = service.base_url.replace("http://", "https://")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--self-signed-tls", action="store_true")
    parser.add_argument("--publish-runtime-bundle", action="store_true")
    args = parser.parse_args()

    state = {}
    for group in ENDPOINT_GROUPS:
        state.update(group.DEFAULT_STATE)
    service = FakeService(state)
    for group in ENDPOINT_GROUPS:
        group.register(service)

    server = serve(service, args.port)
    if args.self_signed_tls:
        use_self_signed_tls(server, service)
    work_folder = tempfile.TemporaryDirectory(prefix="dev-cloud-")
    if args.publish_runtime_bundle:
        runtime_bundle.publish(service, work_folder.name)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("listening " + service.base_url, flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    work_folder.cleanup()
    os._exit(0)


if __name__ == "__main__":
    main()
