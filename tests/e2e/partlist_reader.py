"""A small reader of the part list "checkdownloadlist.dat", written from its format rules alone
(independent of package.py's writer): folder lines, entry lines and their four brackets."""
import re

# The C library's white space in the "C" locale: bytes above 0x7F are never trimmed.
SPACE = " \t\r\n\v\f"


def path_prefix(path, n):
    """The part of path before its (n+1)-th backslash; the whole path when it has fewer."""
    count = 0
    for i, c in enumerate(path):
        if c == "\\":
            if count == n:
                return path[:i]
            count += 1
    return path


def _number(text, pattern):
    m = re.match(pattern, text.lstrip(SPACE))
    return m.group(0) if m else ""


def _fields(line):
    rest, out = line, []
    for _ in range(4):
        a, b = rest.find("["), rest.find("]")
        out.append(rest[a + 1:b] if a >= 0 and b > a else "")
        if b >= 0:
            rest = rest[b + 1:]
    return out


def read(data):
    """[{folder, name, info, size, hash, dir}] from the list's bytes; names and folders as the
    installer sees the bytes (one character per byte)."""
    records, current = [], ""
    for raw in data.split(b"\n"):
        line = raw[:-1] if raw.endswith(b"\r") else raw
        text = line.decode("latin-1")
        if not text:
            continue
        depth = len(text) - len(text.lstrip(" "))
        prefix = path_prefix(current, depth)
        if text[depth:depth + 1] == "\\":
            current = prefix + text[depth:].replace("\r", " ").replace("\n", " ").strip(SPACE)
            continue
        first = text.find("[")
        if first <= 0:
            continue
        info, size, hash_, dir_ = _fields(text)
        size_text = _number(size, r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
        hash_text = _number(hash_, r"(0[xX])?[0-9a-fA-F]*")
        hash_digits = re.sub(r"^0[xX]", "", hash_text)
        dir_text = _number(dir_, r"[+-]?\d+")
        records.append({
            "folder": prefix, "name": text[:first].strip(SPACE), "info": info,
            "size": float(size_text) if re.search(r"\d", size_text) else 0.0,
            "hash": min(int(hash_digits, 16), 0xFFFFFFFF) if hash_digits else 0,
            "dir": int(dir_text) if re.search(r"\d", dir_text) else 0})
    return records


def as_utf8(text):
    """A name or folder read byte-wise, back as the UTF-8 text the generator wrote."""
    return text.encode("latin-1").decode("utf-8")
