"""The result lines that the benchmark programs print, read back by their Python launchers:
"BENCH <name> <seconds> <bytes>" from each of them, and bench.https's one
"MEMORY <peak private> <peak working set> <most transfers> <OpenSSL bytes> <libcurl bytes>".

A launcher finds this module beside tests/common: sys.path.insert(0, <tests>/common).
"""
import re

_BENCH = re.compile(r"^BENCH (\w+) ([\d.]+) (\d+)", re.M)
_MEMORY = re.compile(r"^MEMORY (\d+) (\d+) (\d+) (\d+) (\d+)", re.M)


def figures(output):
    """{name: (seconds, bytes)} of the BENCH lines in a program's output."""
    return dict((m.group(1), (float(m.group(2)), int(m.group(3))))
                for m in _BENCH.finditer(output))


def memory(output):
    """The five figures of the MEMORY line as ints, or None without one."""
    m = _MEMORY.search(output)
    return tuple(int(g) for g in m.groups()) if m else None
