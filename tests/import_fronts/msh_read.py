"""A reader of the .msh files Gmsh writes (2.2 and 4.1, ASCII and binary),
written from Gmsh's documentation of the format, for the tests only: it reads
the file back without Gmsh's library, and meshio checks its mesh."""

import struct

NODES_PER_TYPE = {1: 2, 2: 3, 3: 4, 4: 4, 5: 8, 6: 6, 7: 5, 8: 3, 9: 6, 10: 9, 11: 10, 12: 27,
                  13: 18, 14: 14, 15: 1, 16: 8, 17: 20, 18: 15, 19: 13, 21: 10, 26: 4}
DIM_OF_TYPE = {1: 1, 8: 1, 26: 1, 15: 0, 2: 2, 3: 2, 9: 2, 10: 2, 16: 2, 21: 2}


class Cursor:
    def __init__(self, data):
        self.data, self.at = data, 0

    def line(self):
        end = self.data.index(b"\n", self.at)
        text = self.data[self.at:end].decode()
        self.at = end + 1
        return text.strip()

    def take(self, fmt, count=1):
        size = struct.calcsize(fmt)
        values = struct.unpack_from("<" + fmt * count, self.data, self.at)
        self.at += size * count
        return values

    def skip_to(self, end_marker):
        self.at = self.data.index(end_marker.encode(), self.at)
        self.line()


class Msh:
    def __init__(self):
        self.version = None
        self.binary = False
        self.nodes = {}       # tag -> (x, y, z)
        self.elements = {}    # tag -> (type, [node tags])
        self.data = []        # (section, name, step, time, components, {tag: values})
        self.repeated = [0, 0]  # nodes and elements given again (the same), as when a mesh is written twice

    def add_node(self, tag, xyz):
        if tag in self.nodes:
            assert self.nodes[tag] == tuple(xyz), "node %d given twice, at other places" % tag
            self.repeated[0] += 1
        self.nodes[tag] = tuple(xyz)

    def add_element(self, tag, etype, nodes):
        if tag in self.elements:
            assert self.elements[tag] == (etype, list(nodes)), "element %d given twice, differently" % tag
            self.repeated[1] += 1
        self.elements[tag] = (etype, list(nodes))


def _tokens(cur, count):
    """`count` whitespace-separated numbers from the ASCII text at the cursor."""
    out = []
    while len(out) < count:
        out.extend(cur.line().split())
    return out


def _blocks41(cur, m):
    """The entity blocks of a 4.1 section: (dim, entity, third number, count) each."""
    blocks = cur.take("Q", 4)[0] if m.binary else int(cur.line().split()[0])
    for _ in range(blocks):
        if m.binary:
            yield cur.take("i", 3) + cur.take("Q")
        else:
            yield tuple(int(v) for v in cur.line().split())


def _nodes41(cur, m):
    for _, _, parametric, n in _blocks41(cur, m):
        assert parametric == 0
        if m.binary:
            tags = cur.take("Q", n)
            coords = cur.take("d", 3 * n)
        else:
            tags = [int(cur.line()) for _ in range(n)]
            coords = [float(v) for v in _tokens(cur, 3 * n)]
        for i, t in enumerate(tags):
            m.add_node(t, coords[3 * i:3 * i + 3])


def _elements41(cur, m):
    for _, _, etype, n in _blocks41(cur, m):
        k = NODES_PER_TYPE[etype]
        for _ in range(n):
            row = cur.take("Q", k + 1) if m.binary else [int(v) for v in cur.line().split()]
            m.add_element(row[0], etype, row[1:])


def _nodes22(cur, m):
    n = int(cur.line())
    for _ in range(n):
        if m.binary:
            (t,) = cur.take("i")
            m.add_node(t, cur.take("d", 3))
        else:
            v = cur.line().split()
            m.add_node(int(v[0]), [float(x) for x in v[1:4]])


def _elements22(cur, m):
    n = int(cur.line())
    done = 0
    while done < n:
        if m.binary:
            etype, follow, ntags = cur.take("i", 3)
            k = NODES_PER_TYPE[etype]
            for _ in range(follow):
                row = cur.take("i", 1 + ntags + k)
                m.add_element(row[0], etype, row[1 + ntags:])
            done += follow
        else:
            v = [int(x) for x in cur.line().split()]
            m.add_element(v[0], v[1], v[3 + v[2]:])
            done += 1


def _data(cur, m, section):
    strings = [cur.line().strip('"') for _ in range(int(cur.line()))]
    reals = [float(cur.line()) for _ in range(int(cur.line()))]
    ints = [int(cur.line()) for _ in range(int(cur.line()))]
    step, components, count = ints[0], ints[1], ints[2]
    values = {}
    for _ in range(count):
        if m.binary:
            (tag,) = cur.take("i")
            n = cur.take("i")[0] if section == "ElementNodeData" else 1
            values[tag] = cur.take("d", n * components)
        else:
            v = cur.line().split()
            first = 2 if section == "ElementNodeData" else 1
            values[int(v[0])] = tuple(float(x) for x in v[first:])
    m.data.append((section, strings[0], step, reals[0] if reals else 0.0, components, values))


def read(path):
    cur = Cursor(open(path, "rb").read())
    m = Msh()
    while cur.at < len(cur.data):
        head = cur.line()
        if not head:
            continue
        assert head.startswith("$"), head
        section = head[1:]
        if section == "MeshFormat":
            v = cur.line().split()
            m.version, m.binary = v[0], v[1] == "1"
            if m.binary:
                assert cur.take("i") == (1,)
                cur.line()
        elif section == "Nodes":
            (_nodes41 if m.version.startswith("4") else _nodes22)(cur, m)
        elif section == "Elements":
            (_elements41 if m.version.startswith("4") else _elements22)(cur, m)
        elif section in ("NodeData", "ElementData", "ElementNodeData"):
            _data(cur, m, section)
        cur.skip_to("$End" + section)
    return m
