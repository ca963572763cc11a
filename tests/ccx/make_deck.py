#!/usr/bin/env python3
"""Writes a small CalculiX deck of one element family: a strip 40 x 10
(axisymmetric: from radius 5), clamped at its left edge and pulled down at
its top right corner.

  make_deck.py --type CPS8 [--mix CPS6] [--nx 4] [--ny 2]
               [--step static|frequency|buckle|static-buckle|nlgeom]
               [--increments N] [--frequency N]
               [--cards file|output|u-only|split] [--mesh-include] [JOB]

--mix: the elements of every other column are of this type, two triangles
each (the other family of the same order), in a second *ELEMENT block.
--step nlgeom: a static step with NLGEOM in increments of a quarter, or with
--increments N in N fixed increments (*STATIC, DIRECT). --step static-buckle:
the usual buckling job, a *STATIC step under the end load, then a *BUCKLE
step under the same load. --frequency N: the output cards write every N-th
increment and the last (FREQUENCY=N; ccx prints the .dat so too).
--cards: file writes *NODE FILE U and *EL FILE S, E; output the same through
*NODE OUTPUT / *ELEMENT OUTPUT (a binary .frd); u-only only U; split asks for
U, S and E on three cards. --mesh-include puts the node, element and set lines
into JOB-nodes.inc, JOB-elements.inc (which includes JOB-more.inc) and
JOB-sets.inc, included inside their blocks.
"""
import argparse


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--type", default="CPS4")
    ap.add_argument("--mix", default="")
    ap.add_argument("--nx", type=int, default=4)
    ap.add_argument("--ny", type=int, default=2)
    ap.add_argument("--step", default="static")
    ap.add_argument("--increments", type=int, default=0)
    ap.add_argument("--frequency", type=int, default=0)
    ap.add_argument("--cards", default="file")
    ap.add_argument("--mesh-include", action="store_true")
    ap.add_argument("job", nargs="?", default="job")
    a = ap.parse_args()
    t = a.type.upper()
    quadratic = t[3] in "68"
    tri = t[3] in "36"
    order = 2 if quadratic else 1
    L, H = 40.0, 10.0
    x0 = 5.0 if t.startswith("CAX") else 0.0
    gx, gy = order * a.nx, order * a.ny
    nid = lambda i, j: 1 + j * (gx + 1) + i
    used = set()
    elements = []
    mixed = []
    for j in range(a.ny):
        for i in range(a.nx):
            tri = (t[3] in "36") != bool(a.mix and i % 2 == 1)
            target = mixed if a.mix and i % 2 == 1 else elements
            I, J = order * i, order * j
            c = [nid(I, J), nid(I + order, J), nid(I + order, J + order), nid(I, J + order)]
            m = lambda di, dj: nid(I + di, J + dj)
            if not quadratic:
                if tri:
                    target += [[c[0], c[1], c[2]], [c[0], c[2], c[3]]]
                else:
                    target.append(c)
            elif tri:
                target += [[c[0], c[1], c[2], m(1, 0), m(2, 1), m(1, 1)],
                           [c[0], c[2], c[3], m(1, 1), m(1, 2), m(0, 1)]]
            else:
                target.append(c + [m(1, 0), m(2, 1), m(1, 2), m(0, 1)])
    for e in elements + mixed:
        used.update(e)
    # Nodes in the middle of 8-node quads are used by none: they are left out.
    node_lines = [f"{nid(i, j)}, {x0 + L * i / gx:.6g}, {H * j / gy:.6g}"
                  for j in range(gy + 1) for i in range(gx + 1) if nid(i, j) in used]
    def lines_of(elements, first):
        out = []
        for k, e in enumerate(elements):
            # An 8-node quad's line goes on in the next one, as pre-processors write it.
            if len(e) == 8:
                out += [f"{first + k}, " + ", ".join(map(str, e[:5])) + ",", ", ".join(map(str, e[5:]))]
            else:
                out.append(f"{first + k}, " + ", ".join(map(str, e)))
        return out
    element_lines = lines_of(elements, 1)
    root = [nid(0, j) for j in range(gy + 1)]
    set_lines = [", ".join(map(str, root))]
    deck = ["** " + t + " strip written by make_deck.py"]
    files = {}
    if a.mesh_include:
        half = len(element_lines) // 2
        if len(elements[0]) == 8:
            half -= half % 2
        files[a.job + "-nodes.inc"] = node_lines
        files[a.job + "-elements.inc"] = element_lines[:half] + [f"*INCLUDE, INPUT={a.job}-more.inc"]
        files[a.job + "-more.inc"] = element_lines[half:]
        files[a.job + "-sets.inc"] = set_lines
        node_lines = [f"*INCLUDE, INPUT={a.job}-nodes.inc"]
        element_lines = [f"*INCLUDE, INPUT={a.job}-elements.inc"]
        set_lines = [f"*INCLUDE, INPUT={a.job}-sets.inc"]
    deck += ["*NODE, NSET=NALL"] + node_lines
    deck += [f"*ELEMENT, TYPE={t}, ELSET=EALL"] + element_lines
    if mixed:
        deck += [f"*ELEMENT, TYPE={a.mix.upper()}, ELSET=EMIX"] + lines_of(mixed, len(elements) + 1)
        deck += ["*ELSET, ELSET=EALL", "EMIX"]
    deck += ["*NSET, NSET=ROOT"] + set_lines
    deck += ["*NSET, NSET=TIP", str(nid(gx, gy))]
    deck += ["*MATERIAL, NAME=STEEL", "*ELASTIC", "210000., 0.3", "*DENSITY", "7.85e-9",
             "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL", "1."]
    nlgeom = "*STATIC\n0.25, 1."
    if a.increments:
        nlgeom = f"*STATIC, DIRECT\n{1 / a.increments:.17g}, 1."
    procedures = {"static": ["*STATIC"], "nlgeom": [nlgeom], "frequency": ["*FREQUENCY\n3"],
                  "buckle": ["*BUCKLE\n2"], "static-buckle": ["*STATIC", "*BUCKLE\n2"]}[a.step]
    frequency = f", FREQUENCY={a.frequency}" if a.frequency else ""
    for k, procedure in enumerate(procedures):
        deck += [{"nlgeom": "*STEP, NLGEOM"}.get(a.step, "*STEP"), procedure]
        if k == 0:
            deck += ["*BOUNDARY", "ROOT, 1, 2"]
        if a.step in ("static", "nlgeom"):
            deck += ["*CLOAD", "TIP, 2, -100."]
        elif a.step in ("buckle", "static-buckle"):
            deck += ["*CLOAD", f"{nid(gx, gy // 2)}, 1, -1000."]
        deck += {"file": ["*NODE FILE" + frequency, "U", "*EL FILE" + frequency, "S, E"],
                 "output": ["*OUTPUT, FIELD" + frequency, "*NODE OUTPUT", "U", "*ELEMENT OUTPUT", "S, E"],
                 "u-only": ["*NODE FILE" + frequency, "U"],
                 "split": ["*NODE FILE" + frequency, "U", "*EL FILE" + frequency, "S", "*EL FILE" + frequency,
                           "E"]}[a.cards]
        deck += ["*NODE PRINT, NSET=TIP", "U", "*END STEP"]
    files[a.job + ".inp"] = deck
    for name, lines in files.items():
        with open(name, "w") as f:
            f.write("\n".join(lines) + "\n")


main()
