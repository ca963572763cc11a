#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/: small valid
# files of every shape from the model generator, hand-written edge files and
# the broken files of the reader tests.
# Usage: fuzz/make_corpus.sh QDGEN_BINARY
set -euo pipefail
qdgen=${1:?usage: fuzz/make_corpus.sh QDGEN_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{input_reader,post_reader,reload,view_file,file_names,ccx_deck,ccx_frd,ccx_frd_binary,xdmf,gmsh_wire}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Generated plates: one element, several materials with input stresses,
# modal data, negative coordinates and loads.
"$qdgen" --nx 1 --ny 1 one >/dev/null
"$qdgen" --nx 3 --ny 2 --materials 2 --input-stresses bands >/dev/null
"$qdgen" --nx 2 --ny 1 --modes 2 modal >/dev/null
"$qdgen" --nx 4 --ny 1 --x0 -3 --y0 -1 --length 0.5 --height 0.2 --load -10 --materials 3 small >/dev/null
for f in one bands modal small; do cp "$f" "$corpus/input_reader/gen-$f"; done
for f in one.oqd bands.oqd modal.oqd modal.mod-2.oqd small.oqd; do cp "$f" "$corpus/post_reader/gen-$f"; done

in=$corpus/input_reader
post=$corpus/post_reader
# Records out of order, a blank line between sections, empty lists.
printf 'two element test plate\n2 6 2 0 1\nmaterials\n1\n 1000.5 0.25 2.0\n0\n 200000 0.3 7.85\nconnectivity\n1 1 2 5 4 1\n0 0 1 4 3 0\ncoordinates\n0 0.0 0.0\n1 1.0 0.0\n2 2.0 0.0\n3 0.0 1.0\n4 1.0 1.0\n5 2.0 1.0\n\nx displacements\n0 0.0\n3 0.0\n-1\ny displacements\n0 0.0\n-1\nforces\n5 0.0 -100.0\n-1\nnodal stresses\n2 1.5 -2.5 0.125\n-1\n' > "$in/plate"
printf 'empty lists\n1 4 1 0 1\nm\n0 1 0.3 1\nc\n0 0 1 2 3 0\nxy\n0 0 0\n1 1 0\n2 1 1\n3 0 1\nx\n-1\ny\n-5\nf\n-1\ns\n-1\n' > "$in/empty-lists"
# Zero counts: each header directly follows the previous one.
printf 'nothing\n0 0 0 0 1\nm\nc\nxy\nx\n-1\ny\n-1\nf\n-1\ns\n-1\n' > "$in/zero-counts"
printf 'nodes only\n0 2 0 -3 2\nm\nc\nxy\n1 +2. -.25\n0 0x1p-2 1e-320\nx\n1 1e3\n-1\ny\n-1\nf\n0 1 1\n1 -1 -1\n-1\ns\n-1\n' > "$in/nodes-only"
printf 'crlf\r\n1 4 1 0 1\r\nm\r\n0 1 0.3 1\r\nc\r\n0 0 1 2 3 0\r\nxy\r\n0 0 0\r\n1 1 0\r\n2 1 1\r\n3 0 1\r\nx\r\n0 0\r\n-1\r\ny\r\n-1\r\nf\r\n2 0 -1\r\n-1\r\ns\r\n-1\r\n' > "$in/crlf"
# Broken files, as in the reader tests.
printf 't\n2 6 2 0 1\n' > "$in/bad-nothing-after-counts"
printf 't\n2 6 2 0 1\nm\n1 1 2 3\n0 1 2 3\nc\n1 1 2 50 4 1\n' > "$in/bad-node-range"
printf 't\n1 4 1 0 1\nm\n0 1 0.3 1\nc\n0 0 1 2 3 0\nxy\n0 0 0\n1 1 0\n2 1 1\n3 0 1\nx\n0 0\n1 0\n2 0\n3 0\n0 0\n-1\n' > "$in/bad-list-too-long"
printf 't\n1 4 1 0 1\nm\n0 1 0.3 1\nc\n0 0 1 2 3 0\nxy\n0 0 0\n1 one 0\n' > "$in/bad-word"
printf 't\n1 4 1 0 1\nm\n0 1 0.3 1\nc\n0 0 1 2 3 0\nxy\n0 0 0\n1 1 1e999\n' > "$in/bad-infinite"
printf 't\n1 4 1 0 1\nm\n0 1 0.3 1\nc\n0 0 1 2 3 0\nxy\n0 0 0\n1 1 0\n2 1 1\n3 0 1\nx\n0 0\ny\n-1\n' > "$in/bad-no-terminator"
printf 't\n1 0 0 0 1\nm\nc\n0 0 0 0 0 0\n' > "$in/bad-element-without-nodes"
printf 't\n4 1 0 0 1\nm\nc\n0 0 0 0 0 0\n' > "$in/bad-element-without-materials"
printf 't\n-1 4 1 0 1\n' > "$in/bad-negative-count"
printf '\x7fELF\n\x01\x02\xfe\xff\x00\x00\n' > "$in/bad-binary"
: > "$in/bad-empty"
{ printf 't\n1 4 1 0 1\n'; head -c 600 /dev/zero | tr '\0' c; printf '\n0 1 0.3 1\n'; } > "$in/bad-long-header"

printf 'post of two element test plate\n2 6 2 0 1\nmaterials\n0 200000 0.3 7.85\n1 1000.5 0.25 2.0\nconnectivity\n0 0 1 4 3 0\n1 1 2 5 4 1\ncoordinates\n0 0.0 0.0\n1 1.001 -0.002\n2 2.002 -0.005\n3 0.0 1.0\n4 1.001 0.998\n5 2.002 0.995\nx displacements\n1 1.0e-3\n2 2.0e-3\n4 1.0e-3\n5 2.0e-3\n-1\ny displacements\n1 -2.0e-3\n2 -5.0e-3\n4 -2.0e-3\n5 -5.0e-3\n-1\nforces\n5 0 -100\n-1\nnodal stresses\n0 120.5 -3.25 7.125\n5 -0.5 0 1e-7\n-1\nprincipal stresses\n0 121.0 -3.75\n-1\n\nnodal strains\n2 6.0e-4 -1.8e-4 0.0\n-1\nprincipal strains\n-1\n' > "$post/plate.oqd"
printf 'zero\n0 0 0 0 1\nm\nc\nxy\nx\n-1\ny\n-1\nf\n-1\ns\n-1\nps\n-1\nst\n-1\npst\n-1\n' > "$post/zero-counts.oqd"
printf 't\n0 1 0 0 1\nm\nc\nxy\n0 0 0\nx\n-1\ny\n-1\nf\n-1\ns\n0 1 2 3\n-1\nps\n0 1 2\n-1\n' > "$post/bad-ends-before-strains.oqd"
printf 't\n0 1 0 0 1\nm\nc\nxy\n0 0 0\nx\n-1\ny\n-1\nf\n-1\ns\n-1\nps\n-1\nst\n0 1 2 3\npst\n-1\n' > "$post/bad-strain-no-terminator.oqd"
printf 't\n0 1 0 0 1\nm\nc\nxy\n0 0 0\nx\n-1\ny\n-1\nf\n-1\ns\n-1\nps\n1 1 2\n-1\n' > "$post/bad-principal-node-range.oqd"
printf 't\n0 1 0 0 1\nm\nc\nxy\n0 1e308 -1e308\nx\n0 -1e308\n-1\ny\n0 1e308\n-1\nf\n-1\ns\n-1\nps\n-1\nst\n-1\npst\n-1\n' > "$post/huge-values.oqd"

# Forces and coordinates whose products overflow (found by fuzzing).
printf 't\n0 1 0 0 1\nm\nc\nxy\n0 1e308 -1e308\nx\n0 -1e3\n-1\ny\n-1\nf\n0 12 2\n-1\ns\n-1\nps\n-1\nst\n-1\npst\n-1\n' > "$post/found-arrow-overflow.oqd"
printf 't\n0 2 0 0 1\nm\nc\nxy\n0 0 0\n1 1 1\nx\n-1\ny\n-1\nf\n0 1e200 0\n1 3e300 -4e300\n-1\ns\n-1\nps\n-1\nst\n-1\npst\n-1\n' > "$post/found-huge-forces.oqd"
# A force just above 1e-6, whose arrow the 1e-20 under the root shortens by a few parts in 1e9.
printf 't\n0 1 0 0 1\nm\nc\nxy\n0 0 1\nx\n-1\ny\n-1\nf\n0 -1.3448202397393155e-06 -4.482734132464384e-12\n-1\ns\n-1\nps\n-1\nst\n-1\npst\n-1\n' > "$post/found-tiny-force.oqd"

# qdview.dat as the writer makes it, and edited forms.
view() {  # $1: line end
  local e=$1
  printf '                            node%s                          min  max       min            max%s' "$e" "$e"
  printf 'displacement Ux        %5d %5d   %14.6e %14.6e%s' 0 5 0 0.005 "$e"
  printf 'displacement Uy        %5d %5d   %14.6e %14.6e%s' 5 0 -0.01 0 "$e"
  printf '%s                            node%s                        min       max         min           max%s' "$e" "$e" "$e"
  for l in 'stress xx' 'stress yy' 'stress xy' 'stress I' 'stress II'; do printf '%-21s%5d     %5d   %14.6e %14.6e%s' "$l" 0 5 -2.5 2.5 "$e"; done
  printf '%s' "$e"
  for l in 'strain xx' 'strain yy' 'strain xy' 'strain I' 'strain II'; do printf '%-21s%5d     %5d   %14.6e %14.6e%s' "$l" 5 0 -2.5e-4 2.5e-4 "$e"; done
  printf '%sOrthographic viewport parameters(right, left, top, bootom, near1, far1)%s %14.6e %14.6e %14.6e %14.6e %14.6e %14.6e%s' "$e" "$e" 3.4 -1.2 3.4 -1.2 0 1000 "$e"
  printf 'Perspective viewport parameters( mesh width and height)%s %6d %6d%s' "$e" 320 320 "$e"
  printf 'Step sizes in x, y, z%s %14.6e %14.6e %14.6e%s' "$e" 0.12 0.06 0.036 "$e"
  printf 'Amplification size%s %14.6e%s' "$e" 5.5 "$e"
}
v=$corpus/view_file
view $'\n' > "$v/written"
view $'\r\n' > "$v/crlf"
view $'\n' | sed 's/e+00/e+000/g; s/e-0\([0-9]\)/e-00\1/g' > "$v/three-digit-exponents"
view $'\n' | sed 's/  -2.500000e+00   2.500000e+00/ 0.5 -0.5/' > "$v/min-above-max"
view $'\n' | sed 's/   320    320/     0     -7/; s/5.500000e+00/nan/; s/-2.500000e-04/inf/' > "$v/odd-values"
view $'\n' | head -n 9 > "$v/cut-short"
view $'\n' | sed '5a\\' > "$v/extra-blank-line"
: > "$v/empty"

# Names: mode-count byte, typed name, line end, the answer to the mode question.
f=$corpus/file_names
n=0
name() { n=$((n + 1)); printf "$1" > "$f/name-$n"; }
name '\000beam'
name '\001beam\n7'
name '\001beam\n0'
name '\001beam\n12'
name '\001beam\n123'
name '\001beam\n-3'
name '\001beam\nseven'
name '\001beam\n99999999999'
name '\001beam\n'
name '\001beam.oqd'
name '\001beam.mod-3.oqd'
name '\001beam.mod-12.oqd'
name '\001beam.mod-123.oqd'
name '\000beam.mod-3.oqd'
name '\001beam.mod-1234.oqd'
name '\001p.mod-7.oqd'
name '\001p\n7'
name '\001a.mod-1.oqd'
name '\001d.oqd'
name '\001.oqd'
name '\001b.oqd'
name '\000x'
name '\001a_model_name_well_beyond_thirty_characters\n2'
name '\000a_model_name_well_beyond_thirty_characters.oqd'
name '\001a_model_name_well_beyond_thirty_characters.mod-2.oqd'
# CalculiX decks: the example (whole, and with its include pointing at the
# fuzz target's built-in mesh), the frequency deck; the example's results as
# ccx writes them, cut short, and with a value that is not a number.
d=$corpus/ccx_deck
cp "$here/../examples/ccx/plate.inp" "$d/plate.inp"
sed 's/INPUT=plate-mesh.inc/INPUT=mesh.inc/' "$here/../examples/ccx/plate.inp" > "$d/plate-small-mesh.inp"
sed -e "/^\*INCLUDE/r $here/../examples/ccx/plate-mesh.inc" -e '/^\*INCLUDE/d' "$here/../examples/ccx/plate.inp" > "$d/plate-flat.inp"
cp "$here/../tests/ccx/decks/modes.inp" "$d/modes.inp"
if command -v ccx >/dev/null 2>&1; then
  cp "$here/../examples/ccx/plate.inp" "$here/../examples/ccx/plate-mesh.inc" "$work/"
  (cd "$work" && OMP_NUM_THREADS=1 ccx -i plate >/dev/null 2>&1)
  r=$corpus/ccx_frd
  cp "$work/plate.frd" "$r/plate.frd"
  head -n 100 "$work/plate.frd" > "$r/cut.frd"
  sed '0,/^ -1       101/s/^ -1       101 0.00000E+00/ -1       101 0.0000xE+00/' "$work/plate.frd" > "$r/bad-number.frd"
  # The same job with *NODE OUTPUT / *ELEMENT OUTPUT: ccx writes the binary .frd.
  sed -e 's/^\*NODE FILE$/*OUTPUT, FIELD\n*NODE OUTPUT/' -e 's/^\*EL FILE$/*ELEMENT OUTPUT/' \
    "$here/../examples/ccx/plate.inp" > "$work/binary.inp"
  cp "$here/../examples/ccx/plate-mesh.inc" "$work/"
  (cd "$work" && OMP_NUM_THREADS=1 ccx -i binary >/dev/null 2>&1)
  cp "$work/binary.frd" "$r/binary.frd"
  head -c 2000 "$work/binary.frd" > "$r/binary-cut.frd"
  # ccx_frd_binary: what follows the node block's header line.
  tail -n +13 "$work/binary.frd" > "$corpus/ccx_frd_binary/binary-records"
  head -c 1500 "$corpus/ccx_frd_binary/binary-records" > "$corpus/ccx_frd_binary/binary-records-cut"
  # Decks of the other element families, as make_deck.py writes them.
  for t in CPS8 CPE6 CAX3; do
    (cd "$work" && python3 "$here/../tests/ccx/make_deck.py" --type $t --nx 2 --ny 1 "deck-$t" && cp "deck-$t.inp" "$d/")
  done
  (cd "$work" && python3 "$here/../tests/ccx/make_deck.py" --type CPS4 --mix CPS3 --step nlgeom --nx 2 --ny 1 deck-mix &&
    cp deck-mix.inp "$d/")
else
  echo "make_corpus: ccx is missing; the ccx_frd seeds are left out" >&2
fi
# Reloads: a post file, the separator line, then a different input file; a
# small model after a larger one and the other way round, and broken files
# on either side.
r=$corpus/reload
reload() { { cat "$post/$1"; printf '\n%%%%reload%%%%\n'; cat "$in/$2"; } > "$r/$1+$2"; }
reload gen-small.oqd gen-one
reload gen-one.oqd gen-bands
reload gen-bands.oqd plate
reload plate.oqd empty-lists
reload zero-counts.oqd gen-small
reload gen-modal.oqd zero-counts
reload huge-values.oqd nodes-only
reload bad-strain-no-terminator.oqd gen-one
reload gen-small.oqd bad-list-too-long
reload found-huge-forces.oqd crlf
# XDMF with its data inline: a mesh grid with a cell array, a temporal
# collection that takes the mesh by an XPointer, quadratic cells, facet tags.
x=$corpus/xdmf
head='<?xml version="1.0"?>\n<Xdmf Version="3.0" xmlns:xi="http://www.w3.org/2001/XInclude"><Domain>\n'
mesh='<Grid Name="mesh" GridType="Uniform"><Topology TopologyType="Quadrilateral" NumberOfElements="2" NodesPerElement="4"><DataItem Dimensions="2 4" NumberType="Int" Format="XML">0 1 4 3 1 2 5 4</DataItem></Topology>\n<Geometry GeometryType="XY"><DataItem Dimensions="6 2" Format="XML">0 0 1 0 2 0 0 1 1 1 2 1</DataItem></Geometry>\n'
step='<Grid Name="u" GridType="Uniform"><xi:include xpointer="xpointer(/Xdmf/Domain/Grid[@GridType='"'"'Uniform'"'"'][1]/*[self::Topology or self::Geometry])" /><Time Value="%s" /><Attribute Name="u" AttributeType="Vector" Center="Node"><DataItem Dimensions="6 3" Format="XML">0 0 0 0.1 0 0 0.2 0 0 0 -0.1 0 0.1 -0.1 0 0.2 -0.1 0</DataItem></Attribute></Grid>\n'
printf "$head$mesh"'<Attribute Name="id" Center="Cell"><DataItem Dimensions="2" Format="XML">1 2</DataItem></Attribute></Grid></Domain></Xdmf>\n' > "$x/mesh"
printf "$head$mesh</Grid><Grid Name=\"u\" GridType=\"Collection\" CollectionType=\"Temporal\">$step$step</Grid></Domain></Xdmf>\n" 0.5 1e-3 > "$x/series"
printf "$head"'<Grid Name="mesh" GridType="Uniform"><Topology TopologyType="Triangle_6" NumberOfElements="1" NodesPerElement="6"><DataItem Dimensions="1 6" NumberType="Int" Format="XML">0 1 2 3 4 5</DataItem></Topology><Geometry GeometryType="XYZ"><DataItem Dimensions="6 3" Format="XML">0 0 0 1 0 0 0 1 0 0.5 0 0 0.5 0.5 0 0 0.5 0</DataItem></Geometry></Grid>\n<Grid Name="left" GridType="Uniform"><xi:include xpointer="xpointer(/Xdmf/Domain/Grid/Geometry)" /><Topology TopologyType="PolyLine" NumberOfElements="1" NodesPerElement="2"><DataItem Dimensions="1 2" NumberType="Int" Format="XML">0 2</DataItem></Topology></Grid></Domain></Xdmf>\n' > "$x/quadratic-tags"
printf "$head$mesh"'</Grid><Grid Name="h" GridType="Uniform"><Topology TopologyType="Triangle"><DataItem Dimensions="1 3" Format="HDF">missing.h5:/t</DataItem></Topology><Geometry><DataItem Dimensions="3 3" Format="XML">0 0 0 1 0 0 0 1 0</DataItem></Geometry></Grid></Domain></Xdmf>\n' > "$x/heavy-missing"
# The Gmsh front end's pipe, in the layout of gmsh/mesh_wire.cpp (values as
# in memory on x86-64): a refusal, two quads with a series of two steps, a
# 6-node triangle with a cell array and a note, and that stream cut short.
/usr/bin/python3 - "$corpus/gmsh_wire" <<'PY'
import struct
import sys

out = sys.argv[1]
MAGIC = struct.pack("<Q", 0x54454C4452414D31)


def text(s):
    return struct.pack("<Q", len(s)) + s.encode()


def doubles(v):
    return struct.pack("<Q%dd" % len(v), len(v), *v)


def mesh(points, blocks, steps, notes):
    b = MAGIC + b"\x01" + text("in.msh") + text("Gmsh 4.1 ASCII") + doubles(points)
    b += struct.pack("<Q", len(blocks))
    for kind, per_cell, nodes, name in blocks:
        b += struct.pack("<Bi", kind, per_cell) + struct.pack("<Q%dq" % len(nodes), len(nodes), *nodes) + text(name)
    b += struct.pack("<Q", len(steps))
    for time, has_time, label, arrays in steps:
        b += struct.pack("<dB", time, has_time) + text(label) + struct.pack("<Q", len(arrays))
        for name, location, components, values in arrays:
            b += text(name) + struct.pack("<Bi", location, components) + doubles(values)
    b += struct.pack("<Q", len(notes)) + b"".join(text(n) for n in notes)
    return b + MAGIC


quads = mesh([0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0],
             [(2, 4, [0, 1, 4, 3, 1, 2, 5, 4], "Gmsh type 3 (Quadrilateral 4)"), (5, 2, [0, 1], "Gmsh type 1 (Line 2)")],
             [(0.5, 1, "", [("u", 0, 3, [0.0, 0, 0, 0.1, 0, 0, 0.2, 0, 0, 0, -0.1, 0, 0.1, -0.1, 0, 0.2, -0.1, 0])]),
              (1.0, 1, "", [("u", 0, 3, [0.0, 0, 0, 0.2, 0, 0, 0.4, 0, 0, 0, -0.2, 0, 0.2, -0.2, 0, 0.4, -0.2, 0])])],
             [])
triangle = mesh([0, 0, 0, 1, 0, 0, 0, 1, 0, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0.5, 0],
                [(1, 6, [0, 1, 2, 3, 4, 5], "Gmsh type 9 (Triangle 6)")],
                [(0, 0, "", [("stress", 1, 9, [1.0, 2, 0, 2, 3, 0, 0, 0, 0])])],
                ["view stress: values per element node averaged at each node"])
files = {"refusal": MAGIC + b"\x00" + text("in.msh: Gmsh failed: unknown element type"), "quads": quads,
         "triangle6": triangle, "quads-cut": quads[:len(quads) // 2]}
for name, data in files.items():
    open(out + "/" + name, "wb").write(data)
PY
echo "fuzz corpus written to $corpus"
