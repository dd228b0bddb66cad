"""The Python client on its own: its BSON codec, and how it sorts replies and pushes, against a
fake server on a local socket that writes frames by hand."""

import os
import socket
import struct
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tickhub_client as tc  # noqa: E402


class BsonCodec(unittest.TestCase):
    def test_known_bytes(self):
        cases = [
            ({}, b"\x05\x00\x00\x00\x00"),
            ({"a": 1}, b"\x0c\x00\x00\x00\x10a\x00\x01\x00\x00\x00\x00"),
            ({"a": tc.Int64(1)}, b"\x10\x00\x00\x00\x12a\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00"),
            ({"s": "行"}, b"\x10\x00\x00\x00\x02s\x00\x04\x00\x00\x00\xe8\xa1\x8c\x00\x00"),
            ({"l": [True]}, b"\x11\x00\x00\x00\x04l\x00\x09\x00\x00\x00\x080\x00\x01\x00\x00"),
        ]
        for document, data in cases:
            with self.subTest(document=document):
                self.assertEqual(tc.encode_document(document), data)
                self.assertEqual(tc.decode_document(data), document)

    def test_round_trip_keeps_values_types_and_key_order(self):
        document = {"z": 2**40, "small": -5, "f": 2.5, "none": None, "bytes": b"\x00\x01",
                    "nested": {"b": [1, "x", {"c": False}], "a": tc.Int64(7)}}
        decoded = tc.decode_document(tc.encode_document(document))
        self.assertEqual(decoded, document)
        self.assertEqual(list(decoded), list(document))
        self.assertIsInstance(decoded["z"], tc.Int64)
        self.assertIsInstance(decoded["nested"]["a"], tc.Int64)
        self.assertNotIsInstance(decoded["small"], tc.Int64)

    def test_damaged_bytes_are_refused(self):
        good = tc.encode_document({"a": "text", "b": [1, 2]})
        damaged = [
            good[:-1],                                  # cut short
            good + b"\x00",                             # bytes after the document
            good[:-1] + b"\x01",                        # no terminator
            struct.pack("<i", len(good) + 4) + good[4:],  # a length beyond the bytes
            good[:4] + b"\x7f" + good[5:],              # an unknown type
            good[:7] + b"\xff\x00\x00\x00" + good[11:],  # a string length beyond the document
            good[:11] + b"\xff" + good[12:],            # a string that is not UTF-8
        ]
        for data in damaged:
            with self.subTest(data=data):
                with self.assertRaises(tc.BsonError):
                    tc.decode_document(data)
        with self.assertRaises(tc.BsonError):
            tc.encode_document({"a\0b": 1})
        with self.assertRaises(tc.BsonError):
            tc.encode_document({"a": object()})


def frame(kind, flag, seq, document):
    payload = tc.encode_document(document)
    return tc.FRAME_HEADER.pack(tc.FRAME_MAGIC, kind, flag, seq, len(payload)) + payload


class FakeServer:
    """Accepts one client, hands each request to answer(seq, request) and sends back its bytes;
    closes the connection after `serve` requests (never when None)."""

    def __init__(self, answer, serve=None):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.requests = []
        self.thread = threading.Thread(target=self._serve, args=(answer, serve), daemon=True)
        self.thread.start()

    def _serve(self, answer, serve):
        connection, _ = self.listener.accept()
        with connection:
            stream = connection.makefile("rb")
            while True:
                header = stream.read(tc.FRAME_HEADER.size)
                if len(header) < tc.FRAME_HEADER.size:
                    return
                magic, kind, flag, seq, length = tc.FRAME_HEADER.unpack(header)
                request = tc.decode_document(stream.read(length))
                self.requests.append((magic, kind, flag, seq, request))
                connection.sendall(answer(seq, request))
                if serve is not None and len(self.requests) >= serve:
                    return

    def close(self):
        self.listener.close()
        self.thread.join(10)


class ClientFrames(unittest.TestCase):
    def test_a_push_before_the_reply_is_queued_and_the_call_gets_its_reply(self):
        def answer(seq, request):
            push = frame(tc.FRAME_PUSH, 1, 0, {"method": "pushQuote", "params": {"seq": tc.Int64(3)}})
            late = frame(tc.FRAME_REPLY, 0, seq + 100, {"status": 0, "params": {"other": True}})
            return push + late + frame(tc.FRAME_REPLY, 0, seq, {"status": 0, "params": {"echo": request["method"]}})

        server = FakeServer(answer)
        try:
            with tc.QuoteClient("127.0.0.1", server.port, timeout=10) as client:
                self.assertEqual(client.call("getTag", {"x": 1}, flag=4), {"status": 0, "params": {"echo": "getTag"}})
                self.assertEqual(client.next_push(), {"method": "pushQuote", "params": {"seq": 3}})
                self.assertEqual(client.next_push(timeout=0.05), None)
            magic, kind, flag, seq, request = server.requests[0]
            self.assertEqual((magic, kind, flag), (tc.FRAME_MAGIC, tc.FRAME_REQUEST, 4))
            self.assertEqual(request, {"method": "getTag", "params": {"x": 1}})
        finally:
            server.close()

    def test_a_connection_closed_before_the_reply_fails_the_call(self):
        server = FakeServer(lambda seq, request: b"RPC", serve=1)  # a partial frame, then it closes
        try:
            with tc.QuoteClient("127.0.0.1", server.port, timeout=10) as client:
                with self.assertRaises(tc.ClientError) as failure:
                    client.call("getTag")
                self.assertIn("closed before the reply", str(failure.exception))
                with self.assertRaises(tc.ClientError):
                    client.call("getTag")
        finally:
            server.close()


if __name__ == "__main__":
    unittest.main()
