"""ReportLab's side of bench_report_pdf: draws the page list that the benchmark exported (the
report's own pages: texts at their baselines, lines, boxes, the logo) into a PDF file.
    /usr/bin/python3 bench_report_pdf_reportlab.py PAGES.txt OUT.pdf
Prints the drawing time in ms (reading the list not included), the file's size in bytes and
the SHA-1 of the strings drawn, in the order drawn."""
import hashlib
import subprocess
import sys
import time

from reportlab.lib.utils import ImageReader
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas


def unescape(s):
    return s.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")


def main():
    source, out = sys.argv[1], sys.argv[2]
    fonts, images, pages = {}, {}, []
    with open(source, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            kind = parts[0]
            if kind == "F":
                style = {(0, 0): "Regular", (1, 0): "Bold", (0, 1): "Italic",
                         (1, 1): "Bold Italic"}[(int(parts[3]), int(parts[4]))]
                path = subprocess.check_output(
                    ["fc-match", "-f", "%{file}", parts[2] + ":style=" + style]).decode()
                name = "F" + parts[1]
                pdfmetrics.registerFont(TTFont(name, path))
                fonts[parts[1]] = name
            elif kind == "M":
                images[parts[1]] = ImageReader(parts[2])
            elif kind == "P":
                pages.append((float(parts[1]), float(parts[2]), []))
            elif kind == "T":
                pages[-1][2].append(("T", float(parts[1]), float(parts[2]), fonts[parts[3]],
                                     float(parts[4]), float(parts[5]), float(parts[6]),
                                     float(parts[7]), unescape(parts[8])))
            elif kind == "L":
                pages[-1][2].append(("L",) + tuple(float(p) for p in parts[1:6]))
            elif kind == "B":
                fill = None if parts[5] == "-" else tuple(float(p) for p in parts[5].split())
                pages[-1][2].append(("B", float(parts[1]), float(parts[2]), float(parts[3]),
                                     float(parts[4]), fill, float(parts[6])))
            elif kind == "I":
                pages[-1][2].append(("I", float(parts[1]), float(parts[2]), float(parts[3]),
                                     float(parts[4]), images[parts[5]]))
    digest = hashlib.sha1()
    start = time.perf_counter()
    c = canvas.Canvas(out, pageCompression=1)
    for w, h, ops in pages:
        c.setPageSize((w, h))
        font = None
        fill = None
        width = None
        for op in ops:
            kind = op[0]
            if kind == "T":
                _, x, y, name, size, r, g, b, text = op
                if (name, size) != font:
                    c.setFont(name, size)
                    font = (name, size)
                if (r, g, b) != fill:
                    c.setFillColorRGB(r, g, b)
                    fill = (r, g, b)
                c.drawString(x, y, text)
                digest.update(text.encode("utf-8"))
            elif kind == "L":
                _, x1, y1, x2, y2, lw = op
                if lw != width:
                    c.setLineWidth(lw)
                    width = lw
                c.line(x1, y1, x2, y2)
            elif kind == "B":
                _, x, y, bw, bh, colour, lw = op
                if colour is not None and colour != fill:
                    c.setFillColorRGB(*colour)
                    fill = colour
                if lw > 0 and lw != width:
                    c.setLineWidth(lw)
                    width = lw
                c.rect(x, y, bw, bh, stroke=1 if lw > 0 else 0, fill=1 if colour else 0)
            elif kind == "I":
                _, x, y, iw, ih, image = op
                c.drawImage(image, x, y, iw, ih, mask="auto")
        c.showPage()
    c.save()
    elapsed = (time.perf_counter() - start) * 1000
    import os
    print("%.0f %d %s" % (elapsed, os.path.getsize(out), digest.hexdigest()))


if __name__ == "__main__":
    main()
