#!/usr/bin/python3
"""Writes MP3 files tagged by mutagen (ID3v2.3 and 2.4, Latin-1/UTF-16/UTF-16BE/UTF-8 texts) and,
beside them, expected.tsv: what mutagen reads back for each identifier the clock may ask for.

Usage: make_mutagen_corpus.py OUTDIR COUNT SEED
expected.tsv lines: file name, identifier, value as hex of its UTF-8 bytes (tab separated).
"""
import os
import random
import sys

from mutagen.id3 import ID3, COMM, TALB, TCON, TDRC, TIT2, TPE1, TRCK

ASCII = ["Hello", "Blue Monday", "Track 01", "a", "The Long And Winding Road", "x" * 120, "Rock & Roll!"]
LATIN1 = ["Café", "Björk", "Sigur Rós", "Mötley Crüe", "Amélie", "Crème brûlée", "Ça plane pour moi",
          "Señor", "Über", "naïve façade", "Ægir", "Øresund", "© 2001 Ñandú", "Dvořák".encode("latin-1", "replace").decode("latin-1")]
WIDE = ["日本語のタイトル", "ハロー・ワールド", "ｶﾀｶﾅ", "Grüße aus 東京", "🎵 Song 🎶", "Ж Москва",
        "한국어", "Emoji 😀 end", "𠮷野家", "ソフトウェア", "〜波ダッシュ〜"]
GENRES = ["Rock", "(17)", "J-Pop", "演歌", "Electronic", "(13)Pop", "Jazz"]
YEARS = ["1999", "2001", "1987", "2024"]


def pick_text(rng, encoding):
    pool = ASCII + LATIN1 if encoding == 0 else ASCII + LATIN1 + WIDE
    return rng.choice(pool)


def main():
    out_dir, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    os.makedirs(out_dir, exist_ok=True)
    audio = bytes([0xFF, 0xFB, 0x90, 0x64]) + bytes(413)
    rows = []
    for i in range(count):
        version = 3 if i % 2 == 0 else 4
        # Version 2.3 knows only encodings 0 and 1.
        encodings = [0, 1] if version == 3 else [0, 1, 2, 3]
        name = "corpus%03d.mp3" % i
        path = os.path.join(out_dir, name)
        with open(path, "wb") as f:
            f.write(audio * 3)
        tags = ID3()

        def enc():
            return rng.choice(encodings)

        e = enc()
        tags.add(TIT2(encoding=e, text=[pick_text(rng, e)]))
        e = enc()
        tags.add(TPE1(encoding=e, text=[pick_text(rng, e)]))
        e = enc()
        tags.add(TALB(encoding=e, text=[pick_text(rng, e)]))
        tags.add(TRCK(encoding=enc(), text=[rng.choice(["1", "7", "3/12", "10/10"])]))
        tags.add(TDRC(encoding=enc(), text=[rng.choice(YEARS)]))
        e = enc()
        tags.add(TCON(encoding=e, text=[rng.choice(GENRES if e else [g for g in GENRES if g != "演歌"])]))
        e = enc()
        description = rng.choice(["", "", "Notes"] + ([] if e == 0 else ["説明"]))
        tags.add(COMM(encoding=e, lang=rng.choice(["eng", "jpn", "XXX"]), desc=description,
                      text=[pick_text(rng, e)]))
        if version == 3:
            tags.update_to_v23()
        tags.save(path, v2_version=version)

        # As stored: no upgrade of 2.3 frames to 2.4 on reading.
        back = ID3(path, translate=False)
        values = {
            "TIT2": back["TIT2"].text[0],
            "TPE1": back["TPE1"].text[0],
            "TALB": back["TALB"].text[0],
            "TRCK": back["TRCK"].text[0],
            "TYER": back["TYER"].text[0] if version == 3 else str(back["TDRC"].text[0]),
            "TCON": back["TCON"].text[0],
            "COMM": back.getall("COMM")[0].text[0],
        }
        for identifier, value in values.items():
            rows.append("%s\t%s\t%s\n" % (name, identifier, str(value).encode("utf-8").hex()))
    with open(os.path.join(out_dir, "expected.tsv"), "w") as f:
        f.writelines(rows)


if __name__ == "__main__":
    main()
