#!/usr/bin/env python3
"""Writes the sample VXM models of this folder and the VXM test fixtures.

A VXM file is a zip archive whose first entry is a token text of part blocks
P{...} and instance blocks S{...}. The models here are made from formulas, so
they carry no third-party rights. Run from anywhere:

    python3 samples/make_vxm_samples.py

The archives are written with Info-ZIP's zip (deflated, no extra fields).
"""

import math
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
TEST_DATA = os.path.join(REPO, "libs", "TavoGeomCore", "tests", "data")


def num(v):
    """Shortest text of a number that reads back to the same float32."""
    if v == int(v) and abs(v) < 1e9:
        return str(int(v))
    return ("%.7g" % v).replace("e+0", "e").replace("e-0", "e-")


def argb(r, g, b, a=255):
    """A colour word 0xAARRGGBB written as a signed 32-bit integer."""
    word = (a << 24) | (r << 16) | (g << 8) | b
    return str(word - (1 << 32) if word >= 1 << 31 else word)


class Mesh:
    def __init__(self):
        self.points = []
        self.triangles = []
        self.feature_edges = []

    def point(self, p):
        self.points.append(p)
        return len(self.points) - 1

    def quad(self, a, b, c, d):
        self.triangles += [(a, b, c), (a, c, d)]


def box(lo, hi):
    m = Mesh()
    corners = [(x, y, z) for z in (lo[2], hi[2]) for y in (lo[1], hi[1]) for x in (lo[0], hi[0])]
    idx = [m.point(c) for c in corners]
    # Counter-clockwise seen from outside.
    for q in ((0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (1, 3, 7, 5), (0, 4, 6, 2)):
        m.quad(*(idx[i] for i in q))
    # The twelve box edges are its feature lines.
    for a, b in ((0, 1), (2, 3), (4, 5), (6, 7), (0, 2), (1, 3), (4, 6), (5, 7), (0, 4), (1, 5), (2, 6), (3, 7)):
        m.feature_edges += [idx[a], idx[b]]
    return m


def cylinder(radius, z0, z1, segments, hexagonal=False):
    """A closed prism around the z axis; the rims are feature lines."""
    m = Mesh()
    n = 6 if hexagonal else segments
    bottom = [m.point((radius * math.cos(2 * math.pi * i / n), radius * math.sin(2 * math.pi * i / n), z0))
              for i in range(n)]
    top = [m.point((radius * math.cos(2 * math.pi * i / n), radius * math.sin(2 * math.pi * i / n), z1))
           for i in range(n)]
    cb = m.point((0, 0, z0))
    ct = m.point((0, 0, z1))
    for i in range(n):
        j = (i + 1) % n
        m.quad(bottom[i], bottom[j], top[j], top[i])
        m.triangles.append((cb, bottom[j], bottom[i]))
        m.triangles.append((ct, top[i], top[j]))
        m.feature_edges += [bottom[i], bottom[j], top[i], top[j]]
        if hexagonal:
            m.feature_edges += [bottom[i], top[i]]
    return m


def merge(*meshes):
    out = Mesh()
    for m in meshes:
        base = len(out.points)
        out.points += m.points
        out.triangles += [(a + base, b + base, c + base) for a, b, c in m.triangles]
        out.feature_edges += [i + base for i in m.feature_edges]
    return out


def sphere(radius, rings, segments):
    m = Mesh()
    north = m.point((0, 0, radius))
    rows = []
    for r in range(1, rings):
        phi = math.pi * r / rings
        rows.append([m.point((radius * math.sin(phi) * math.cos(2 * math.pi * s / segments),
                              radius * math.sin(phi) * math.sin(2 * math.pi * s / segments),
                              radius * math.cos(phi))) for s in range(segments)])
    south = m.point((0, 0, -radius))
    for s in range(segments):
        t = (s + 1) % segments
        m.triangles.append((north, rows[0][s], rows[0][t]))
        m.triangles.append((south, rows[-1][t], rows[-1][s]))
        for r in range(len(rows) - 1):
            m.quad(rows[r][s], rows[r + 1][s], rows[r + 1][t], rows[r][t])
    return m


def part_block(name, mesh, color=None, mid=None, unit=None, cols=None, cf=None, threads=None,
               labels=None, attributes=None, feature_edges=True):
    keys = ['N{"%s"}' % name]
    if color is not None:
        keys.append("C{%s}" % " ".join(num(c) for c in color))
    if mid is not None:
        keys.append('MID{"%s"}' % mid)
    if unit is not None:
        keys.append("U{%s}" % num(unit))
    keys.append("PL{%s}" % " ".join(num(c) for p in mesh.points for c in p))
    if cols:
        keys.append("COLS{%s}" % " ".join(cols))
    if cf:
        keys.append("CF{%s}" % " ".join("%d %d" % pair for pair in cf))
    keys.append("FL3{%s}" % " ".join("%d %d %d" % t for t in mesh.triangles))
    if feature_edges and mesh.feature_edges:
        keys.append("LLF{%s}" % " ".join(str(i) for i in mesh.feature_edges))
    if threads:
        keys.append("THRLEXT{%s}" % " ".join(num(v) for t in threads for v in t))
    if labels:
        groups = []
        for position, leader, texts in labels:
            g = [num(c) for c in position] + [str(len(leader))] + [num(c) for p in leader for c in p]
            g.append(str(len(texts)))
            for key, first, second in texts:
                g += [key, '"%s"' % first, '"%s"' % second]
            groups.append(" ".join(g))
        keys.append("LABELS{%s}" % " ".join(groups))
    if attributes:
        keys.append("CA{%s}" % " ".join('"%s" "%s"' % pair for pair in attributes))
    return "P{%s}\n" % " ".join(keys)


def placement(rotation_z_degrees=0.0, translation=(0, 0, 0)):
    """The 12 numbers of a placement: the images of the axes, then the move."""
    a = math.radians(rotation_z_degrees)
    c, s = math.cos(a), math.sin(a)
    values = [c, s, 0, -s, c, 0, 0, 0, 1] + list(translation)
    return " ".join(num(round(v, 7) + 0.0) for v in values)


def instance_block(name, part, place, exploded):
    return 'S{N{"%s"} M{%d %s} ME{0 %s}}\n' % (name, part, place, exploded)


def write_vxm(path, text, entry="model.txt"):
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, entry), "wb") as f:
            f.write(text.encode("latin-1"))
        if os.path.exists(path):
            os.remove(path)
        subprocess.run(["zip", "-q", "-X", "-9", path, entry], cwd=tmp, check=True)
    print("wrote %s (%d bytes, text %d bytes)" % (os.path.relpath(path, REPO), os.path.getsize(path), len(text)))


def flange_assembly():
    """A plate held by four hexagon-head bolts, with an exploded view."""
    plate = box((-40, -30, 0), (40, 30, 8))
    shank = cylinder(4, -12, 8, 24)
    head = cylinder(7, 8, 13, 6, hexagonal=True)
    bolt = merge(shank, head)
    text = part_block("Grundplatte", plate, color=(70, 110, 160, 255), mid="Grundplatte%20A%C3%A4", unit=1,
                      labels=[((0, 0, 8), [(0, 0, 8), (20, 20, 30)],
                               [("default", "Plate%20S235", "80x60x8"), ("en", "Plate", "80x60x8")])],
                      attributes=[("Tooltip", "Grundplatte%2080x60"), ("Material", "S235")])
    text += part_block("Schraube_M8", bolt, color=(190, 190, 180, 255), mid="ISO4017-M8x20", unit=1,
                       threads=[(1, 0, 0, -12, 0, 0, 0, 8, 1.25, 3.32, 4)],
                       attributes=[("Tooltip", "ISO%204017%20M8x20")])
    for k, (x, y) in enumerate(((-30, -20), (30, -20), (30, 20), (-30, 20))):
        text += instance_block("Schraube%d" % (k + 1), 1, placement(15 * k, (x, y, 0)),
                               placement(15 * k, (x, y, 40)))
    text += instance_block("Platte", 0, placement(), placement())
    return text


def coloured_cube():
    """One cube whose six sides have colours of their own."""
    cube = box((0, 0, 0), (20, 20, 20))
    palette = [argb(220, 40, 40), argb(40, 180, 60), argb(40, 80, 220), argb(240, 200, 30), argb(240, 120, 20),
               argb(140, 60, 180)]
    cf = [(t, t // 2) for t in range(12)]
    text = part_block("Farbwuerfel", cube, color=(200, 200, 200, 255), mid="cube", cols=palette, cf=cf)
    text += instance_block("Wuerfel", 0, placement(), placement(0, (0, 0, 10)))
    return text


def sphere_grid():
    """One sphere part placed nine times on a turned grid."""
    ball = sphere(10, 24, 48)
    text = part_block("Kugel", ball, color=(180, 60, 40, 255), mid="ball", feature_edges=False)
    for i in range(3):
        for j in range(3):
            text += instance_block("Kugel%d" % (3 * i + j), 0, placement(10 * (i + j), (25 * i, 25 * j, 0)),
                                   placement(10 * (i + j), (40 * i, 40 * j, 0)))
    return text


def two_parts_fixture():
    """The test fixture: two parts, three placed instances."""
    cube = box((0, 0, 0), (1, 1, 1))
    text = part_block("Wuerfel", cube, color=(255, 0, 0, 255), mid="W%C3%BCrfel", unit=1)
    text += part_block("Keil", box((0, 0, 0), (2, 1, 0.5)), color=(0, 0, 255, 128), mid="keil", unit=25.4)
    text += instance_block("a", 0, placement(), placement(0, (0, 0, 5)))
    text += instance_block("b", 0, placement(90, (10, 0, 0)), placement(90, (10, 0, 5)))
    text += instance_block("c", 1, placement(0, (0, 20, 0)), placement(0, (0, 20, 5)))
    return text


def main():
    write_vxm(os.path.join(HERE, "flange_assembly.vxm"), flange_assembly())
    write_vxm(os.path.join(HERE, "coloured_cube.vxm"), coloured_cube())
    write_vxm(os.path.join(HERE, "sphere_grid.vxm"), sphere_grid())

    fixture = os.path.join(TEST_DATA, "vxm_two_parts.vxm")
    write_vxm(fixture, two_parts_fixture())
    with open(fixture, "rb") as f:
        data = f.read()
    # The same archive cut short inside its entry's data.
    with open(os.path.join(TEST_DATA, "vxm_truncated.vxm"), "wb") as f:
        f.write(data[: len(data) // 2])
    # The token text as a plain file: no zip archive at all.
    with open(os.path.join(TEST_DATA, "vxm_not_a_zip.vxm"), "wb") as f:
        f.write(two_parts_fixture().encode("latin-1"))


if __name__ == "__main__":
    main()
