#!/usr/bin/env python3
"""Writes damaged and hostile PDF files for the PDF libraries' robustness run.

    damaged_pdfs.py OUT_DIR PDF...

From every PDF given: cut at a quarter, at half and at nine tenths of its
length, 32 bytes overwritten at random places, and 64 KiB zeroed in the
middle. Beside them, hand-made hostile files: a decompression bomb, arrays
nested a million deep, a page tree that contains itself, a page count of two
billion, an object stream that refers to itself, and an xref table pointing
into nowhere. Seeded: every run writes the same bytes.
"""
import os
import random
import sys
import zlib


def pdf(objects, trailer_extra=b""):
    """A PDF with these object bodies (numbered from 1) and a correct xref."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, trailer_extra, xref)
    return bytes(out)


def page_with(content, compress=True):
    stream = zlib.compress(content, 9) if compress else content
    flate = b"/Filter /FlateDecode " if compress else b""
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d %s>>\nstream\n" % (len(stream), flate) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]


def hostile():
    text = b"BT /F1 12 Tf 72 720 Td (lantern quasar) Tj ET\n"
    files = {}
    # 1 GiB of blanks after the text, compressed to about a megabyte.
    bomb = zlib.compressobj(9)
    stream = bomb.compress(text)
    chunk = b" " * (1 << 20)
    for _ in range(1024):
        stream += bomb.compress(chunk)
    stream += bomb.flush()
    objects = page_with(b"")
    objects[3] = (b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream +
                  b"\nendstream")
    files["bomb.pdf"] = pdf(objects)
    deep = page_with(text)
    deep[4] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Deep " + \
        b"[" * 1000000 + b"]" * 1000000 + b" >>"
    files["nested.pdf"] = pdf(deep)
    loop = page_with(text)
    loop[1] = b"<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>"
    files["page-tree-loop.pdf"] = pdf(loop)
    count = page_with(text)
    count[1] = b"<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>"
    files["page-count.pdf"] = pdf(count)
    stm = page_with(text)
    stm.append(b"<< /Type /ObjStm /N 1 /First 4 /Extends 6 0 R /Length 8 >>\nstream\n"
               b"6 0 6 0 R\nendstream")
    stm[2] = stm[2].replace(b"/Contents 4 0 R", b"/Contents 6 0 R")
    files["objstm-loop.pdf"] = pdf(stm)
    nowhere = bytearray(pdf(page_with(text)))
    at = nowhere.rindex(b"startxref\n") + len(b"startxref\n")
    nowhere[at:nowhere.index(b"\n", at)] = b"999999999"
    files["xref-nowhere.pdf"] = bytes(nowhere)
    return files


def damaged(data, random_source):
    versions = {}
    for tenths in (25, 50, 90):
        versions["cut%d" % tenths] = data[:len(data) * tenths // 100]
    flipped = bytearray(data)
    for _ in range(32):
        flipped[random_source.randrange(len(flipped))] = random_source.randrange(256)
    versions["flipped"] = bytes(flipped)
    zeroed = bytearray(data)
    middle = len(zeroed) // 2
    zeroed[middle:middle + 65536] = bytes(len(zeroed[middle:middle + 65536]))
    versions["zeroed"] = bytes(zeroed)
    return versions


def main():
    out, sources = sys.argv[1], sorted(sys.argv[2:])
    os.makedirs(out, exist_ok=True)
    random_source = random.Random(21)
    for name, data in hostile().items():
        with open(os.path.join(out, "hostile-" + name), "wb") as f:
            f.write(data)
    for source in sources:
        with open(source, "rb") as f:
            data = f.read()
        stem = os.path.splitext(os.path.basename(source))[0]
        for kind, version in damaged(data, random_source).items():
            with open(os.path.join(out, "%s-%s.pdf" % (stem, kind)), "wb") as f:
                f.write(version)


if __name__ == "__main__":
    main()
