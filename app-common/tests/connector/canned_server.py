"""A small HTTP peer for the connector tests: redirect chains (slow ones too), other hosts
and ports, fixed statuses, odd ETags, stalled bodies, and a log of the
requests it saw. Prints its port on the first line of its output."""
import http.server
import json
import sys
import threading
import time

LOG = []
LOCK = threading.Lock()

MULTISTATUS = ('<?xml version="1.0" encoding="utf-8"?>\n<D:multistatus xmlns:D="DAV:"><D:response>'
               '<D:href>{href}</D:href><D:propstat><D:prop><D:getetag>{etag}</D:getetag>'
               '<D:getcontentlength>3</D:getcontentlength></D:prop><D:status>HTTP/1.1 200 OK</D:status>'
               '</D:propstat></D:response></D:multistatus>')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def reply(self, status, body=b"", headers=()):
        if status in (204, 304):
            body = b""
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        data = self.body()
        path = self.path
        if path == "/__log":
            with LOCK:
                text = json.dumps(LOG).encode()
            return self.reply(200, text, [("Content-Type", "application/json")])
        with LOCK:
            LOG.append({"method": self.command, "path": path, "headers": dict(self.headers.items()),
                        "body": data.decode("utf-8", "replace")})
        parts = path.strip("/").split("/")
        port = self.server.server_address[1]
        if parts[0] == "chain":
            left = int(parts[1])
            if left > 0:
                rest = "/".join(parts[2:])
                return self.reply(302, headers=[("Location", f"/chain/{left - 1}/{rest}")])
            if self.command == "PROPFIND":
                href = "/chain/0/" + "/".join(parts[2:])
                return self.reply(207, MULTISTATUS.format(href=href, etag='"chained"').encode())
            return self.reply(200, b"done", [("ETag", '"chained"')])
        if parts[0] == "slow":  # a chain whose every hop waits before answering
            left, delay = int(parts[1]), float(parts[2])
            time.sleep(delay)
            if left > 0:
                rest = "/".join(parts[3:])
                return self.reply(302, headers=[("Location", f"/slow/{left - 1}/{parts[2]}/{rest}")])
            return self.reply(200, b"done")
        if parts[0] == "other-port":
            return self.reply(302, headers=[("Location", f"http://127.0.0.1:{parts[1]}/x")])
        if parts[0] == "other-host":
            return self.reply(301, headers=[("Location", f"http://localhost:{port}/chain/0/x")])
        if parts[0] == "no-location":
            return self.reply(302)
        if parts[0] == "status":
            return self.reply(int(parts[1]), b"status body")
        if parts[0] == "etag":
            kind = parts[1]
            value = {"odd": '"caf\u00e9"', "control": '"a\x01b"', "empty": "", "weak": 'W/"w1"'}[kind]
            return self.reply(200, b"abc", [("ETag", value)])
        if parts[0] == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(float(parts[1]))
            return
        if parts[0] == "huge":  # announces a body of that many bytes, sends a little, then stalls
            self.send_response(200)
            self.send_header("Content-Length", parts[1])
            self.end_headers()
            self.wfile.write(b"PK" * 512)
            self.wfile.flush()
            time.sleep(float(parts[2]) if len(parts) > 2 else 5)
            return
        if parts[0] == "badxml":  # a multistatus reply that is not well-formed
            if self.command == "PROPFIND":
                return self.reply(207, b'<?xml version="1.0"?><D:multistatus xmlns:D="DAV:"><D:response><D:href>/x</D:multistatus>')
            return self.reply(200, b"x")
        if parts[0] == "big":
            return self.reply(200, b"x" * int(parts[1]))
        if parts[0] == "whoami":
            return self.reply(200, (self.headers.get("Authorization") or "").encode())
        if parts[0] in ("noetag", "noetag-fail"):
            if self.command == "PUT":
                return self.reply(201 if parts[0] == "noetag" else 204)
            if self.command == "PROPFIND" and parts[0] == "noetag":
                return self.reply(207, MULTISTATUS.format(href=path, etag='"from-stat"').encode())
            return self.reply(500)
        if parts[0] == "dav":
            if self.command == "PROPFIND":
                return self.reply(207, MULTISTATUS.format(href=path, etag='"dav"').encode())
            return self.reply(200, b"dav")
        return self.reply(404)

    do_GET = do_PUT = do_POST = do_DELETE = handle_any

    def handle_one_request(self):
        # Any method (PROPFIND, MKCOL, MOVE, ...) goes to the same handler.
        self.raw_requestline = self.rfile.readline(65537)
        if not self.raw_requestline:
            self.close_connection = True
            return
        if not self.parse_request():
            return
        self.handle_any()
        self.wfile.flush()


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 3:  # certificate and key: answer over TLS
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[1], sys.argv[2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
