#!/usr/bin/env python3
"""Checks an HTML export directory: every .html file parses with every element closed where
HTML needs it, every link and image points to a file of the export, every page is reachable
from the contents file, and every PNG decodes whole (signature, chunk checksums, image data
of the size its header states).

usage: check_html_export.py DIR WIDTH HEIGHT
Prints one line per problem and exits 1 when there is any; prints a summary otherwise."""
import html.parser
import os
import struct
import sys
import zlib

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr"}


class StrictParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.problems = []
        self.links = []
        self.doctype = False

    def handle_decl(self, decl):
        if decl.upper().startswith("DOCTYPE HTML"):
            self.doctype = True

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "a":
            if "href" not in a:
                self.problems.append("a without href")
            else:
                self.links.append(a["href"])
        if tag == "img":
            if "src" not in a or "alt" not in a:
                self.problems.append("img without src or alt")
            else:
                self.links.append(a["src"])
        if tag not in VOID:
            self.stack.append((tag, self.getpos()))

    def handle_startendtag(self, tag, attrs):
        self.problems.append("self-closing tag <%s/>" % tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            self.problems.append("end tag of the void element %s" % tag)
            return
        if not self.stack:
            self.problems.append("</%s> closes nothing at %s" % (tag, self.getpos()))
            return
        top, pos = self.stack.pop()
        if top != tag:
            self.problems.append("</%s> at %s closes <%s> of %s" % (tag, self.getpos(), top, pos))


def check_png(path, width, height):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "not a PNG"
    at, idat, header = 8, b"", None
    while at < len(data):
        if at + 8 > len(data):
            return "chunk cut short"
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc = data[at + 8 + length:at + 12 + length]
        if len(body) != length or len(crc) != 4:
            return "chunk %s cut short" % kind
        if zlib.crc32(kind + body) & 0xffffffff != struct.unpack(">I", crc)[0]:
            return "chunk %s has a wrong checksum" % kind
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    if header is None:
        return "no header"
    w, h, depth, colour = header[:4]
    if (w, h) != (width, height):
        return "size %dx%d, the page is %dx%d" % (w, h, width, height)
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None:
        return "unexpected pixel format %d/%d" % (depth, colour)
    raw = zlib.decompress(idat)
    if len(raw) != h * (1 + w * channels):
        return "image data of %d bytes for %dx%d" % (len(raw), w, h)
    if any(raw[y * (1 + w * channels)] > 4 for y in range(h)):
        return "a row with an unknown filter"
    return None


def main():
    directory, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    problems = []
    pages = sorted(f for f in os.listdir(directory) if f.endswith(".html"))
    graph = {}
    for name in pages:
        p = StrictParser()
        p.feed(open(os.path.join(directory, name), encoding="ascii", errors="strict").read())
        p.close()
        if not p.doctype:
            problems.append("%s: no DOCTYPE" % name)
        for problem in p.problems:
            problems.append("%s: %s" % (name, problem))
        for tag, pos in p.stack:
            problems.append("%s: <%s> of %s is never closed" % (name, tag, pos))
        graph[name] = p.links
        for link in p.links:
            if "/" in link or ":" in link or not os.path.isfile(os.path.join(directory, link)):
                problems.append("%s: link to %r, which is not a file of the export" % (name, link))
    seen, todo = set(), ["index.html"]
    while todo:
        n = todo.pop()
        if n in seen or n not in graph:
            continue
        seen.add(n)
        todo.extend(l for l in graph[n] if l.endswith(".html"))
    for name in pages:
        if name not in seen:
            problems.append("%s: not reachable from index.html" % name)
    images = sorted(f for f in os.listdir(directory) if f.endswith(".png"))
    for name in images:
        problem = check_png(os.path.join(directory, name), width, height)
        if problem:
            problems.append("%s: %s" % (name, problem))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("%d pages, %d images" % (len(pages), len(images)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
