#!/usr/bin/env python3
"""Holds many connections that send half a request and then stall.

    stall.py PORT CONNECTIONS SECONDS

Each socket sends a request line and one header but never the blank line
that ends the head, then trickles one more header byte now and then, the way
a slow client or an attacker keeps a server thread busy. A socket the server
closes is opened again at once, so the pressure holds for the whole time.
Prints how many sockets were open at the end and how often the server closed one.
"""
import selectors
import socket
import sys
import time

port, wanted, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
HEAD = b"GET /?s=relevancy&p=0&q=quarterly+report HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port

sel = selectors.DefaultSelector()
closed_by_server = 0


def open_one():
    s = socket.socket()
    s.setblocking(False)
    s.connect_ex(("127.0.0.1", port))
    sel.register(s, selectors.EVENT_READ)
    try:
        s.send(HEAD)
    except OSError:
        pass
    return s


socks = {open_one() for _ in range(wanted)}
end = time.monotonic() + seconds
next_trickle = time.monotonic() + 1.0
while time.monotonic() < end:
    for key, _ in sel.select(timeout=0.2):
        s = key.fileobj
        try:
            data = s.recv(4096)
        except OSError:
            data = b""
        if not data:  # closed (or answered): replace it
            closed_by_server += 1
            sel.unregister(s)
            s.close()
            socks.discard(s)
            socks.add(open_one())
    if time.monotonic() >= next_trickle:
        next_trickle += 1.0
        for s in list(socks):
            try:
                s.send(b"X")
            except OSError:
                pass
print("stall open=%d closed_by_server=%d" % (len(socks), closed_by_server))
