"""The reference file the front-end tests compare with: the mesh and the
arrays of a solver's file, as read back here without the library the front
end uses. One line per point (x y z), per cell (kind, node indices) and per
value tuple; numbers as repr() writes them, so that they read back exactly.
"""

KINDS = ("triangle3", "triangle6", "quad4", "quad8", "quad9", "line", "vertex", "solid")


def write(path, points, cells, steps, notes=()):
    """points: [(x, y, z)]; cells: [(kind, [node indices])];
    steps: [(time or None, [(name, 'points'|'cells', components, tolerance, [tuple])])]."""
    with open(path, "w") as out:
        out.write("points %d\n" % len(points))
        for p in points:
            out.write(" ".join(repr(float(v)) for v in p) + "\n")
        out.write("cells %d\n" % len(cells))
        for kind, nodes in cells:
            assert kind in KINDS, kind
            out.write(kind + " " + str(len(nodes)) + " " + " ".join(str(int(n)) for n in nodes) + "\n")
        out.write("steps %d\n" % len(steps))
        for time, arrays in steps:
            out.write("step %s %d\n" % ("0" if time is None else repr(float(time)), 0 if time is None else 1))
            out.write("arrays %d\n" % len(arrays))
            for name, location, components, tolerance, values in arrays:
                out.write("array %s %s %d %r %d\n" % (name, location, components, float(tolerance), len(values)))
                for t in values:
                    assert len(t) == components
                    out.write(" ".join(repr(float(v)) for v in t) + "\n")
        out.write("notes %d\n" % len(notes))
        for n in notes:
            out.write(n + "\n")
