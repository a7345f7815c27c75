"""tarnwell-site as a real process for the tests: started on loopback
addresses with a data folder and a store of its own, its URLs read from
what it prints, and the usual ways of talking to it."""
import http.client
import os
import signal
import socket
import subprocess
import threading
import urllib.parse


class Site:
    """One server process with its own data folder and store."""

    def __init__(self, program, folder, *options, listen=("127.0.0.1:0", "[::1]:0")):
        self.program = program
        self.folder = folder
        self.store = os.path.join(folder, "corrections.sqlite")
        arguments = [program, "--data", folder, "--corrections", self.store]
        for address in listen:
            arguments += ["--listen", address]
        self.process = subprocess.Popen(arguments + list(options), stderr=subprocess.PIPE, text=True)
        self.urls = []
        self.messages = []
        while len(self.urls) < len(listen):
            line = self.process.stderr.readline()
            if not line:
                raise RuntimeError("the site did not start: " + "".join(self.messages))
            self.messages.append(line)
            if "listening on " in line:
                self.urls.append(urllib.parse.urlsplit(line.split("listening on ")[1].strip()))
        # Keep reading, so that the pipe never fills.
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for line in self.process.stderr:
            self.messages.append(line)

    def host(self, index=0):
        return self.urls[index].hostname, self.urls[index].port

    def request(self, method, target, headers=None, body=None, index=0, source=None, timeout=10):
        host, port = self.host(index)
        connection = http.client.HTTPConnection(
            host, port, timeout=timeout, source_address=(source, 0) if source else None)
        try:
            connection.request(method, target, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def get(self, target, **keywords):
        return self.request("GET", target, **keywords)

    def post_correction(self, fields, source=None):
        return self.request("POST", "/ip/correction", body=urllib.parse.urlencode(fields).encode(),
                            headers={"Content-Type": "application/x-www-form-urlencoded"}, source=source)

    def raw(self, data, timeout=3, source=None, index=0):
        """Sends bytes as they are; the answer up to the close or the timeout."""
        host, port = self.host(index)
        with socket.create_connection((host, port), timeout=timeout,
                                      source_address=(source, 0) if source else None) as connection:
            try:
                connection.sendall(data)
            except OSError:
                pass  # the server may close before it has read everything
            answer = b""
            try:
                while chunk := connection.recv(65536):
                    answer += chunk
            except (socket.timeout, ConnectionResetError):
                pass
            return answer

    def corrections(self, *arguments):
        return subprocess.run([self.program, "corrections", "--corrections", self.store, *arguments],
                              capture_output=True, text=True, check=True).stdout

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=10)
        return self.process.returncode
