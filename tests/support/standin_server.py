#!/usr/bin/env python3
"""A stand-in MariaDB server for the tests.

It speaks just enough of the client/server protocol (handshake, text
queries, result sets with EOF packets) to answer the program's own queries
with fixed rows, and to misbehave on cue: drop the connection in the middle
of a result set, answer it in a shape no real server gives, or ask the
client for its password in clear text.  It is
not a database; it never looks at passwords or at more of a query than it
needs to pick an answer.

    python3 standin_server.py [--cut-after N] [--cut-times K] [--silent]
                              [--malformed FAULT] [--clear-text RECORD_FILE]
                              [--handshake-record FILE]

Prints "port=NNNNN" once it listens on 127.0.0.1 and serves until killed or
until its stdin reaches EOF, so a test that dies cannot leave it behind.
"""

import argparse
import itertools
import os
import secrets
import socket
import struct
import sys
import threading
import time
from collections import namedtuple

SERVER_VERSION = b"10.11.0-MariaDB-standin"
UTF8MB4 = 45
BINARY = 63
STATUS_AUTOCOMMIT = 0x0002

# No CLIENT_SSL, so the client cannot wander off into TLS; no
# CLIENT_DEPRECATE_EOF, so result sets end the old way and a cut is easy to
# place between rows.
CAPABILITIES = (0x1 | 0x2 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x10000
                | 0x20000 | 0x80000 | 0x100000 | 0x200000)

COM_QUIT, COM_INIT_DB, COM_QUERY, COM_PING = 0x01, 0x02, 0x03, 0x0E
VAR_STRING, STRING, LONG, DATE, TIME, NEWDECIMAL = 253, 254, 3, 10, 11, 246

Column = namedtuple("Column", "name type charset length decimals", defaults=[0])
ResultSet = namedtuple("ResultSet", "table org_table columns rows")


def text_column(name, characters):
    return Column(name, VAR_STRING, UTF8MB4, 4 * characters)


CONFIG_MEASURES = ResultSet(
    "ensayos_configuracion", "ensayos_configuracion",
    [text_column(f"desc_medicion_{k}", 60) for k in range(1, 10)],
    [["Viscosidad", "pH"] + [None] * 7])

CATALOGUE = ResultSet(
    "ensayos_configuracion", "ensayos_configuracion",
    [text_column("desc_ensayo", 60), Column("codi_ensayo", STRING, UTF8MB4, 16)],
    [["Ensayo de prueba", "T1"]])

INGRESOS = ResultSet(
    "i", "ensayos_ingresos",
    [Column("n_ingreso", LONG, BINARY, 11),
     Column("fecha", DATE, BINARY, 10),
     Column("hora", TIME, BINARY, 10),
     text_column("usuario", 20),
     text_column("codi_prod", 15),
     text_column("codi_form", 3),
     text_column("desc_prod", 60)]
    + [Column(f"medicion_{k}", NEWDECIMAL, BINARY, 14, 3) for k in range(1, 10)],
    [[str(n), "2019-05-01", "08:30:15", "ana", "P1", "001", "Pintura látex blanca"]
     + ["1.500"] * 9 for n in range(1, 11)])


def lenenc_int(n):
    if n < 251:
        return bytes([n])
    if n < 1 << 16:
        return b"\xfc" + struct.pack("<H", n)
    if n < 1 << 24:
        return b"\xfd" + struct.pack("<I", n)[:3]
    return b"\xfe" + struct.pack("<Q", n)


def lenenc_str(value):
    if value is None:
        return b"\xfb"
    data = value.encode("utf-8") if isinstance(value, str) else value
    return lenenc_int(len(data)) + data


def ok_packet():
    return b"\x00" + lenenc_int(0) + lenenc_int(0) + struct.pack("<HH", STATUS_AUTOCOMMIT, 0)


def eof_packet():
    return b"\xfe" + struct.pack("<HH", 0, STATUS_AUTOCOMMIT)


def err_packet(code, state, message):
    return b"\xff" + struct.pack("<H", code) + b"#" + state + message


def column_definition(result, column):
    names = [b"def", b"tarvo", result.table, result.org_table, column.name, column.name]
    return (b"".join(lenenc_str(s) for s in names) + lenenc_int(0x0C)
            + struct.pack("<HIBHB", column.charset, column.length, column.type,
                          0, column.decimals)
            + b"\x00\x00")


def handshake(connection_id, scramble):
    return (b"\x0a" + SERVER_VERSION + b"\x00"
            + struct.pack("<I", connection_id) + scramble[:8] + b"\x00"
            + struct.pack("<HBHH", CAPABILITIES & 0xFFFF, UTF8MB4,
                          STATUS_AUTOCOMMIT, CAPABILITIES >> 16)
            + bytes([len(scramble) + 1]) + bytes(10)
            + scramble[8:] + b"\x00" + b"mysql_native_password\x00")


class Connection:
    """One client socket plus the sequence id both sides must agree on."""

    def __init__(self, sock):
        self.sock = sock
        self.seq = 0

    def read_packet(self):
        header = self._read_exactly(4)
        if header is None:
            return None
        length = int.from_bytes(header[:3], "little")
        self.seq = (header[3] + 1) & 0xFF
        return self._read_exactly(length)

    def send(self, payload):
        header = len(payload).to_bytes(3, "little") + bytes([self.seq])
        self.sock.sendall(header + payload)
        self.seq = (self.seq + 1) & 0xFF

    def send_large(self, pieces):
        """Sends one payload made of `pieces` (bytes, or a count of filler
        bytes that is never held whole) in packets of at most 16 MiB - 1, the
        way the protocol splits a large one."""
        most = 0xFFFFFF
        pending = bytearray()

        def send_full_packets():
            while len(pending) >= most:
                self.send(bytes(pending[:most]))
                del pending[:most]

        for piece in pieces:
            if isinstance(piece, int):
                for start in range(0, piece, 1 << 20):
                    pending.extend(b"x" * min(1 << 20, piece - start))
                    send_full_packets()
            else:
                pending.extend(piece)
                send_full_packets()
        self.send(bytes(pending))

    def _read_exactly(self, size):
        data = b""
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                return None
            data += chunk
        return data


class CutBudget:
    """How many more ingresos results get cut short, counted over every
    connection, so a retry after the cut meets a healthy server."""

    def __init__(self, times):
        self._left = times
        self._lock = threading.Lock()

    def take(self):
        with self._lock:
            if self._left <= 0:
                return False
            self._left -= 1
            return True


MALFORMED = ("wide-column", "huge-text", "ok-instead-of-rows", "missing-column",
             "short-row", "date-as-integer")
HUGE_TEXT = 1 << 30


def malformed(result, fault):
    """The ingresos result bent into a shape that no real server gives for
    the program's statement."""
    columns, rows = list(result.columns), [list(row) for row in result.rows]
    at = {column.name: k for k, column in enumerate(columns)}
    if fault == "wide-column":
        k = at["usuario"]
        columns[k] = columns[k]._replace(length=0xFFFFFFFF)
    elif fault == "missing-column":
        k = at["medicion_3"]
        del columns[k]
        for row in rows:
            del row[k]
    elif fault == "short-row":
        rows = [row[:-1] for row in rows]
    elif fault == "date-as-integer":
        k = at["fecha"]
        columns[k] = columns[k]._replace(type=LONG, length=11)
        for row in rows:
            row[k] = row[k].replace("-", "")
    return result._replace(columns=columns, rows=rows)


def pick_result(query):
    text = query.lower()
    if "from ensayos_configuracion" in text:
        return CONFIG_MEASURES if "desc_medicion_1" in text else CATALOGUE
    if "from ensayos_ingresos" in text:
        return INGRESOS
    return None


def send_head(conn, result):
    conn.send(lenenc_int(len(result.columns)))
    for column in result.columns:
        conn.send(column_definition(result, column))
    conn.send(eof_packet())


def send_result(conn, result, rows_before_cut=None):
    """Sends the result set; returns False if it was cut and the socket
    must go."""
    send_head(conn, result)
    rows = result.rows if rows_before_cut is None else result.rows[:rows_before_cut]
    for row in rows:
        conn.send(b"".join(lenenc_str(v) for v in row))
    if rows_before_cut is not None:
        # Let the rows leave before the close, so the client really sees a
        # result that stops halfway rather than one that never began.
        time.sleep(0.05)
        return False
    conn.send(eof_packet())
    return True


def hold_silently(conn):
    """Reads on without a word until the client hangs up, as a server that
    has fallen silent mid-statement."""
    log("holding the ingresos query without an answer")
    conn.sock.settimeout(None)
    while conn.sock.recv(4096):
        pass
    return False


def send_huge_text(conn, result):
    """The first row's description a gigabyte long."""
    send_head(conn, result)
    row = result.rows[0]
    k = [column.name for column in result.columns].index("desc_prod")
    before = b"".join(lenenc_str(v) for v in row[:k])
    after = b"".join(lenenc_str(v) for v in row[k + 1:])
    log(f"sending a text of {HUGE_TEXT} bytes")
    conn.send_large([before, lenenc_int(HUGE_TEXT), HUGE_TEXT, after])
    conn.send(eof_packet())
    return True


def answer_query(conn, query, options):
    result = pick_result(query)
    if result is None:
        conn.send(ok_packet())
        return True
    if result is INGRESOS and options.silent:
        return hold_silently(conn)
    if result is INGRESOS and options.malformed == "ok-instead-of-rows":
        conn.send(ok_packet())
        return True
    if result is INGRESOS and options.malformed == "huge-text":
        return send_huge_text(conn, result)
    if result is INGRESOS and options.malformed:
        result = malformed(result, options.malformed)
    if result is INGRESOS and options.cut_after is not None and options.cuts.take():
        log(f"cutting the ingresos result after {options.cut_after} rows")
        return send_result(conn, result, options.cut_after)
    return send_result(conn, result)


def serve_commands(conn, options):
    while True:
        conn.seq = 0
        packet = conn.read_packet()
        if not packet or packet[0] == COM_QUIT:
            return
        if packet[0] in (COM_INIT_DB, COM_PING):
            conn.send(ok_packet())
        elif packet[0] == COM_QUERY:
            if not answer_query(conn, packet[1:].decode("utf-8", "replace"), options):
                return
        else:
            conn.send(err_packet(1047, b"08S01", b"Unknown command"))


def record_after_clear_text_switch(conn, record_path):
    """Asks for the password in clear text and keeps whatever comes back.
    A client that refuses the plugin hangs up without a byte."""
    received = 0
    with open(record_path, "ab") as record:
        conn.send(b"\xfe" + b"mysql_clear_password\x00")
        deadline = time.monotonic() + 3
        while (remaining := deadline - time.monotonic()) > 0:
            conn.sock.settimeout(remaining)
            try:
                chunk = conn.sock.recv(4096)
            except OSError:
                break
            if not chunk:
                break
            record.write(chunk)
            record.flush()
            received += len(chunk)
    log(f"asked for mysql_clear_password; the client sent {received} bytes afterwards")


def serve_connection(sock, connection_id, options):
    conn = Connection(sock)
    try:
        conn.send(handshake(connection_id, scramble()))
        response = conn.read_packet()
        if response is None:
            log(f"connection {connection_id}: the client hung up without a handshake response")
            return
        if options.handshake_record:
            with open(options.handshake_record, "ab") as record:
                record.write(response)
        if options.clear_text:
            record_after_clear_text_switch(conn, options.clear_text)
            return
        conn.send(ok_packet())
        serve_commands(conn, options)
    except OSError as error:
        log(f"connection {connection_id}: {error}")
    finally:
        close(sock)


def close(sock):
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    sock.close()


def scramble():
    # Printable and free of NUL, since the handshake ends its parts with one.
    return bytes(secrets.choice(range(0x21, 0x7F)) for _ in range(20))


def log(message):
    print(f"standin_server: {message}", file=sys.stderr, flush=True)


def exit_when_stdin_closes():
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cut-after", type=int, metavar="N",
                        help="cut the ingresos result after N rows")
    parser.add_argument("--cut-times", type=int, default=1, metavar="K",
                        help="how many ingresos results to cut (default 1)")
    parser.add_argument("--silent", action="store_true",
                        help="never answer the ingresos query")
    parser.add_argument("--malformed", choices=MALFORMED,
                        help="answer the ingresos query in this wrong shape")
    parser.add_argument("--clear-text", metavar="RECORD_FILE",
                        help="ask for mysql_clear_password, keep what comes back")
    parser.add_argument("--handshake-record", metavar="FILE",
                        help="keep every handshake response the clients send")
    options = parser.parse_args()
    options.cuts = CutBudget(options.cut_times)
    return options


def main():
    options = parse_options()
    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(f"port={listener.getsockname()[1]}", flush=True)
    for connection_id in itertools.count(1):
        sock, _ = listener.accept()
        threading.Thread(target=serve_connection, args=(sock, connection_id, options),
                         daemon=True).start()


if __name__ == "__main__":
    main()
