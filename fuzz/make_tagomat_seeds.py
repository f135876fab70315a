#!/usr/bin/env python3
"""Writes the seed corpus of tagomat_fuzzer: one small file of each layout the tag reader knows.
Run from anywhere; it writes next to itself into corpus/tagomat/."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "tagomat")
AUDIO = b"\xff\xfb\x90\x64" + b"\x55" * 60


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def tag(major, flags, body):
    return b"ID3" + bytes([major, 0, flags]) + synchsafe(len(body)) + body


def f22(fid, body):
    return fid + struct.pack(">I", len(body))[1:] + body


def f23(fid, body, flags=0):
    return fid + struct.pack(">IH", len(body), flags) + body


def f24(fid, body, flags=0):
    return fid + synchsafe(len(body)) + struct.pack(">H", flags) + body


def unsync(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] == 0 or data[i + 1] >= 0xE0):
            out.append(0)
    return bytes(out)


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


def v1(title=b"V1 title", track=5, genre=17):
    comment = b"V1 comment".ljust(28, b"\0") + bytes([0, track])
    return (b"TAG" + title.ljust(30, b"\0") + b"Artist".ljust(30, b"\0") + b"Album".ljust(30, b"\0")
            + b"1999" + comment + bytes([genre]))


def chunk(cid, data):
    return cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def riff(chunks):
    return b"RIFF" + struct.pack("<I", len(chunks) + 4) + b"WAVE" + chunks


def guid(text):
    a, b, c, d, e = text.split("-")
    return struct.pack("<IHH", int(a, 16), int(b, 16), int(c, 16)) + bytes.fromhex(d + e)


def asf_object(g, body):
    return guid(g) + struct.pack("<Q", 24 + len(body)) + body


def asf_string(text):
    return text.encode("utf-16-le") + b"\0\0"


def asf(title, author, extended):
    strings = [asf_string(title), asf_string(author), b"", asf_string("Description"), b""]
    cd = asf_object("75B22633-668E-11CF-A6D9-00AA0062CE6C",
                    struct.pack("<5H", *[len(s) for s in strings]) + b"".join(strings))
    body = struct.pack("<H", len(extended))
    for name, kind, value in extended:
        n = asf_string(name)
        body += struct.pack("<H", len(n)) + n + struct.pack("<HH", kind, len(value)) + value
    ecd = asf_object("D2D0A440-E307-11D2-97F0-00A0C95EA850", body)
    children = cd + ecd
    return asf_object("75B22630-668E-11CF-A6D9-00AA0062CE6C", struct.pack("<I", 2) + b"\x01\x02" + children) + AUDIO


SJIS = "日本語".encode("cp932")
SEEDS = {
    "id3v22.mp3": tag(2, 0, f22(b"TT2", b"\0Title 2.2") + f22(b"COM", b"\0eng\0Comment") +
                      f22(b"PIC", b"\0PNG\0\0" + b"\x89" * 16) + b"\0" * 8) + AUDIO,
    "id3v23.mp3": tag(3, 0, f23(b"TIT2", b"\x01" + utf16("Grüße 🎵")) + f23(b"TPE1", b"\0" + SJIS) +
                      f23(b"COMM", b"\x01eng" + utf16("") + b"\0\0" + utf16("Text")) +
                      f23(b"APIC", b"\0image/png\0\0" + b"\x89" * 600) + f23(b"TYER", b"\x002001") +
                      b"\0" * 16) + AUDIO + v1(),
    "id3v23_ext_unsync.mp3": tag(3, 0xC0, unsync(struct.pack(">IHI", 6, 0, 0) +
                                                 f23(b"TIT2", b"\x01" + utf16("Unsync")) +
                                                 f23(b"TALB", b"\0A\xff\xff\xe0B") + b"\0" * 8)) + AUDIO,
    "id3v24.mp3": tag(4, 0x80, f24(b"TIT2", unsync(b"\x01" + utf16("Four"))) +
                      f24(b"TDRC", b"\x032024-01-02") +
                      f24(b"TPE1", synchsafe(6) + b"\x03Artist", 0x0001) +
                      f24(b"TALB", b"\x42\x02" + "Album".encode("utf-16-be"), 0x0040) +
                      f24(b"SEEK", b"\0\0\1\0") + b"\0" * 8) + AUDIO,
    "id3v1.mp3": AUDIO + v1(title=SJIS),
    "riff.wav": riff(chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)) +
                     chunk(b"data", b"\x10" * 33) +
                     chunk(b"LIST", b"INFO" + chunk(b"INAM", b"Wave\0") + chunk(b"IART", SJIS) +
                           chunk(b"ICMT", b"odd"))) + v1(),
    "asf.wma": asf("Title 🎵", "Author", [("WM/AlbumTitle", 0, asf_string("Album")),
                                         ("WM/TrackNumber", 3, struct.pack("<I", 7)),
                                         ("WM/Year", 0, asf_string("2005")),
                                         ("WM/Genre", 4, struct.pack("<Q", 3)),
                                         ("WM/Picture", 1, b"\xd8" * 40)]),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
