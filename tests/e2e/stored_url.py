#!/usr/bin/env python3
"""Prints, one a line, the stored form of each URL given: how the service's
version files hold a URL (each byte enciphered with a running key, then
written as a pair of letters or digits whose (c0 * 31 + c1 + 96) mod 256
gives it back). Used by the tests that write their own version files."""
import sys


def alnum(c):
    return 48 <= c <= 57 or 65 <= c <= 90 or 97 <= c <= 122


def stored(url):
    s, out = 7329, ""
    for b0 in url.encode():
        b = b0 ^ ((s >> 8) & 0xFF)
        s = ((s + (b - 256 if b > 127 else b)) * 76943 + 52817) % (1 << 32)
        for c0 in range(48, 123):
            c1 = (b - 96 - c0 * 31) % 256
            if alnum(c0) and alnum(c1):
                out += chr(c0) + chr(c1)
                break
    return out


for arg in sys.argv[1:]:
    print(stored(arg))
