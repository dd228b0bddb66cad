"""A client of the quote server for the Python client, standard library only.

It speaks the RPC wire format of the networking layer (net/WireFormat.h): TCP frames of an 18-byte
little-endian header (magic "RPC1", kind, flag, seq, payload length) and a BSON document. A
request {"method", "params"} goes out as kind 1; the server answers with a reply {"status",
"params"} (kind 3) under the request's seq, and sends pushes {"method", "params"} (kind 4) when it
likes. A reader thread sorts what arrives: replies to the waiting calls, pushes to a queue.

Run as a program it logs in and reports, one JSON line, whether the login passed and the status of
a following "getTag":

    python tickhub_client.py login PORT PID|self|parent [--child]

"self" is the client's own process id, "parent" its parent's; with --child the client only runs
the same command (without --child) as its own child and passes on its output and status.
"""

import json
import os
import queue
import socket
import struct
import subprocess
import sys
import threading

FRAME_MAGIC = 0x31435052
FRAME_HEADER = struct.Struct("<IBBqI")  # magic, kind, flag, seq, length
FRAME_REQUEST, FRAME_REPLY, FRAME_PUSH = 1, 3, 4


class Int64(int):
    """An int written as a BSON int64 even when it fits in 32 bits."""


class BsonError(ValueError):
    pass


def _cstring(text):
    data = text.encode("utf-8")
    if b"\0" in data:
        raise BsonError("a key holds a zero byte: %r" % text)
    return data + b"\0"


def _encode_element(key, value):
    name = _cstring(key)
    if isinstance(value, bool):
        return b"\x08" + name + (b"\x01" if value else b"\x00")
    if isinstance(value, Int64):
        return b"\x12" + name + struct.pack("<q", value)
    if isinstance(value, int):
        if -2**31 <= value < 2**31:
            return b"\x10" + name + struct.pack("<i", value)
        return b"\x12" + name + struct.pack("<q", value)
    if isinstance(value, float):
        return b"\x01" + name + struct.pack("<d", value)
    if isinstance(value, str):
        data = value.encode("utf-8")
        return b"\x02" + name + struct.pack("<i", len(data) + 1) + data + b"\0"
    if isinstance(value, dict):
        return b"\x03" + name + encode_document(value)
    if isinstance(value, (list, tuple)):
        return b"\x04" + name + encode_document({str(i): v for i, v in enumerate(value)})
    if isinstance(value, (bytes, bytearray)):
        return b"\x05" + name + struct.pack("<iB", len(value), 0) + bytes(value)
    if value is None:
        return b"\x0a" + name
    raise BsonError("no BSON type for %r" % type(value).__name__)


def encode_document(document):
    """The BSON bytes of a dict, its keys in their order."""
    body = b"".join(_encode_element(key, value) for key, value in document.items())
    return struct.pack("<i", len(body) + 5) + body + b"\0"


def _read_cstring(data, at):
    end = data.find(b"\0", at)
    if end < 0:
        raise BsonError("unterminated key")
    return data[at:end].decode("utf-8"), end + 1


def _decode_document(data, at):
    if at + 5 > len(data):
        raise BsonError("document cut short")
    (size,) = struct.unpack_from("<i", data, at)
    end = at + size
    if size < 5 or end > len(data) or data[end - 1] != 0:
        raise BsonError("bad document length %d" % size)
    document, at = {}, at + 4
    while at < end - 1:
        kind = data[at]
        key, at = _read_cstring(data, at + 1)
        document[key], at = _decode_value(kind, data, at)
    if at != end - 1:
        raise BsonError("document overruns its length")
    return document, end


def _decode_value(kind, data, at):
    if kind == 0x01:
        return struct.unpack_from("<d", data, at)[0], at + 8
    if kind == 0x02:
        (size,) = struct.unpack_from("<i", data, at)
        if size < 1 or at + 4 + size > len(data) or data[at + 3 + size] != 0:
            raise BsonError("bad string length %d" % size)
        return data[at + 4:at + 3 + size].decode("utf-8"), at + 4 + size
    if kind in (0x03, 0x04):
        document, at = _decode_document(data, at)
        return (list(document.values()) if kind == 0x04 else document), at
    if kind == 0x05:
        size, _subtype = struct.unpack_from("<iB", data, at)
        if size < 0 or at + 5 + size > len(data):
            raise BsonError("bad binary length %d" % size)
        return bytes(data[at + 5:at + 5 + size]), at + 5 + size
    if kind == 0x08:
        return data[at] != 0, at + 1
    if kind == 0x0A:
        return None, at
    if kind == 0x10:
        return struct.unpack_from("<i", data, at)[0], at + 4
    if kind in (0x09, 0x12):
        return Int64(struct.unpack_from("<q", data, at)[0]), at + 8
    if kind == 0x11:
        return Int64(struct.unpack_from("<Q", data, at)[0]), at + 8
    raise BsonError("unsupported BSON type 0x%02x" % kind)


def decode_document(data):
    """The dict of one BSON document that takes all of data; BsonError for anything else."""
    try:
        document, end = _decode_document(bytes(data), 0)
    except (struct.error, IndexError, UnicodeDecodeError) as error:
        raise BsonError("damaged document: %s" % error) from None
    if end != len(data):
        raise BsonError("%d bytes after the document" % (len(data) - end))
    return document


class ClientError(RuntimeError):
    pass


class QuoteClient:
    """One connection to the quote server. call() may be used from several threads at once."""

    def __init__(self, host, port, timeout=20.0):
        self._socket = socket.create_connection((host, port), timeout=timeout)
        self._socket.settimeout(None)
        self._timeout = timeout
        self._send_lock = threading.Lock()
        self._lock = threading.Lock()
        self._waiting = {}  # seq -> queue of its reply
        self._next_seq = 0
        self._closed = False
        self.pushes = queue.Queue()  # (document, flag) of each push
        self._reader = threading.Thread(target=self._read_loop, name="tickhub_client", daemon=True)
        self._reader.start()

    def call(self, method, params=None, flag=0):
        """The reply {"status", "params"} of the request; ClientError when none comes."""
        with self._lock:
            if self._closed:
                raise ClientError("the connection is closed")
            self._next_seq += 1
            seq = self._next_seq
            answer = self._waiting[seq] = queue.Queue(1)
        self._send(FRAME_REQUEST, flag, seq, encode_document({"method": method, "params": params or {}}))
        try:
            reply = answer.get(timeout=self._timeout)
        except queue.Empty:
            raise ClientError("no reply to %s within %s s" % (method, self._timeout)) from None
        finally:
            with self._lock:
                self._waiting.pop(seq, None)
        if reply is None:
            raise ClientError("the connection closed before the reply to %s" % method)
        return reply

    def next_push(self, timeout=None):
        """The next push document, or None when none arrives in time."""
        try:
            return self.pushes.get(timeout=timeout or self._timeout)[0]
        except queue.Empty:
            return None

    def close(self):
        try:
            self._socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._socket.close()
        self._reader.join()

    def __enter__(self):
        return self

    def __exit__(self, *unused):
        self.close()

    def _send(self, kind, flag, seq, payload):
        frame = FRAME_HEADER.pack(FRAME_MAGIC, kind, flag, seq, len(payload)) + payload
        with self._send_lock:
            self._socket.sendall(frame)

    def _read_exactly(self, size):
        chunks = []
        while size > 0:
            chunk = self._socket.recv(min(size, 1 << 20))
            if not chunk:
                return None
            chunks.append(chunk)
            size -= len(chunk)
        return b"".join(chunks)

    def _read_loop(self):
        try:
            while True:
                header = self._read_exactly(FRAME_HEADER.size)
                if header is None:
                    break
                magic, kind, flag, seq, length = FRAME_HEADER.unpack(header)
                if magic != FRAME_MAGIC or kind not in (FRAME_REPLY, FRAME_PUSH):
                    break
                payload = self._read_exactly(length)
                if payload is None:
                    break
                document = decode_document(payload)
                if kind == FRAME_PUSH:
                    self.pushes.put((document, flag))
                    continue
                with self._lock:
                    answer = self._waiting.get(seq)
                if answer is not None:
                    answer.put(document)
        except (OSError, BsonError):
            pass
        finally:
            with self._lock:
                self._closed = True
                waiting = list(self._waiting.values())
            for answer in waiting:
                answer.put(None)


def login_report(port, claim):
    """Logs in as claim ("self", "parent" or a pid) and reports the login and a getTag after it."""
    pid = {"self": os.getpid(), "parent": os.getppid()}.get(claim)
    pid = int(claim) if pid is None else pid
    with QuoteClient("127.0.0.1", port) as client:
        login = client.call("authPid", {"pid": pid})
        tag = client.call("getTag")
    return {"pid": pid, "success": login["params"].get("success"), "tag": tag}


def main(argv):
    if len(argv) not in (4, 5) or argv[1] != "login" or (len(argv) == 5 and argv[4] != "--child"):
        sys.stderr.write("usage: tickhub_client.py login PORT PID|self|parent [--child]\n")
        return 2
    if len(argv) == 5:
        return subprocess.call([sys.executable, os.path.abspath(__file__)] + argv[1:4])
    print(json.dumps(login_report(int(argv[2]), argv[3])), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
