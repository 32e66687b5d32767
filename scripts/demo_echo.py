#!/usr/bin/env python3
"""Answers pings in the demo lab's server namespace after a delay that
depends on the address asked, so the client's latency column shows figures:
the kernel answers across a veth in well under a millisecond, which the
client shows as a time-out. Run inside the namespace with its kernel echo
replies turned off (net.ipv4.icmp_echo_ignore_all=1). Ends on SIGTERM."""
import heapq
import select
import socket
import struct
import time


def delay_ms(address):
    a = socket.inet_aton(address)
    return 8 + (a[2] * 31 + a[3] * 17) % 140


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    s = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    s = (s >> 16) + (s & 0xFFFF)
    s += s >> 16
    return ~s & 0xFFFF


def reply_for(packet):
    """The echo reply to an IPv4 echo request, with its destination; None
    for anything else."""
    if len(packet) < 28 or packet[0] >> 4 != 4:
        return None
    ihl = (packet[0] & 0x0F) * 4
    icmp = packet[ihl:]
    if len(icmp) < 8 or icmp[0] != 8 or icmp[1] != 0:
        return None
    src, dst = packet[12:16], packet[16:20]
    body = b"\0\0\0\0" + icmp[4:]
    body = bytes([0, 0]) + struct.pack("!H", checksum(body)) + icmp[4:]
    # The kernel fills in the total length, the id and the header checksum.
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 0, 0, 0, 64, socket.IPPROTO_ICMP, 0, dst, src)
    return header + body, socket.inet_ntoa(src), socket.inet_ntoa(dst)


def main():
    listen = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    send = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    due = []  # (time, n, packet, to)
    n = 0
    while True:
        timeout = max(0.0, due[0][0] - time.monotonic()) if due else 1.0
        readable, _, _ = select.select([listen], [], [], timeout)
        if readable:
            made = reply_for(listen.recv(65535))
            if made:
                packet, to, asked = made
                n += 1
                heapq.heappush(due, (time.monotonic() + delay_ms(asked) / 1000.0, n, packet, to))
        now = time.monotonic()
        while due and due[0][0] <= now:
            _, _, packet, to = heapq.heappop(due)
            try:
                send.sendto(packet, (to, 0))
            except OSError:
                pass


if __name__ == "__main__":
    main()
