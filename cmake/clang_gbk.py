#!/usr/bin/env python3
"""Compiler launcher that gives clang the GBK string literals gcc makes with -fexec-charset.

clang only knows UTF-8 as execution character set, so a clang build (the fuzz targets) runs
every compile in two steps: the preprocessor writes the translation unit with all headers
expanded, every narrow string and character literal holding other than ASCII is rewritten
with octal escapes of its GBK bytes, and the compiler takes that preprocessed text. The
dependency file comes from the preprocessing step, so ninja still tracks the headers.

Usage (as CMAKE_<LANG>_COMPILER_LAUNCHER):
    clang_gbk.py [--launcher PROGRAM]... -- COMPILER ARGS...
"""
import os
import re
import subprocess
import sys

PREFIXES = {"", "L", "u", "U", "u8"}

# One token of preprocessed text: a raw string, an ordinary string or character literal with
# its prefix, a pp-number (so digit separators are not taken for character literals), an
# identifier, or any other single character.
TOKEN = re.compile(
    rb"""(?P<raw>(?:u8|[LuU])?R"(?P<delim>[^()\\\s]{0,16})\((?P<body>.*?)\)(?P=delim)")"""
    rb"""|(?P<str>(?P<pfx>u8|[LuU])?(?P<q>["'])(?P<text>(?:\\.|(?!(?P=q))[^\\\n])*)(?P=q))"""
    rb"""|(?P<num>\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)"""
    rb"""|(?P<id>[A-Za-z_][A-Za-z_0-9]*)"""
    rb"""|(?P<other>.)""",
    re.S,
)


def octal(data):
    return b"".join(b"\\%03o" % c for c in data)


def encode_text(text):
    """Literal body (escapes kept) with every run of non-ASCII bytes as GBK octal escapes."""
    def repl(m):
        return octal(m.group(0).decode("utf-8").encode("gbk"))
    return re.sub(rb"[\x80-\xff]+", repl, text)


def escape_raw(body):
    """A raw string's characters as an ordinary literal body in GBK."""
    out = []
    for ch in body.decode("utf-8"):
        b = ch.encode("gbk")
        if len(b) > 1 or b[0] >= 0x80:
            out.append(octal(b))
        elif ch in "\\\"":
            out.append(b"\\" + b)
        elif ch == "\n":
            out.append(b"\\n")
        elif ch == "\t":
            out.append(b"\\t")
        elif ch == "\r":
            out.append(b"\\r")
        else:
            out.append(b)
    return b"".join(out)


def transcode(source):
    if not re.search(rb"[\x80-\xff]", source):
        return source
    out = []
    for line in source.splitlines(keepends=True):
        # Line markers and pragmas pass as they are.
        if line.startswith(b"#") or not re.search(rb"[\x80-\xff]", line):
            out.append(line)
            continue
        out.append(transcode_line(line))
    return b"".join(out)


def transcode_line(line):
    parts = []
    for m in TOKEN.finditer(line):
        tok = m.group(0)
        if m.group("raw") is not None and re.search(rb"[\x80-\xff]", tok):
            if tok.startswith(b"u8") or tok[:1] in (b"L", b"u", b"U"):
                parts.append(tok)
            else:
                parts.append(b'"' + escape_raw(m.group("body")) + b'"')
        elif m.group("str") is not None and m.group("pfx") is None:
            q = m.group("q")
            parts.append(q + encode_text(m.group("text")) + q)
        else:
            parts.append(tok)
    return b"".join(parts)


def main(argv):
    launchers = []
    while argv and argv[0] == "--launcher":
        launchers.append(argv[1])
        argv = argv[2:]
    if argv and argv[0] == "--":
        argv = argv[1:]
    compiler, args = argv[0], argv[1:]
    if "-c" not in args:
        return subprocess.call(launchers + argv)

    out = None
    source = None
    pre_args = []
    cc_args = []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "-o":
            out = args[i + 1]
            i += 2
            continue
        if a in ("-MT", "-MF", "-MQ"):
            pre_args += [a, args[i + 1]]
            i += 2
            continue
        if a in ("-MD", "-MMD"):
            pre_args.append(a)
            i += 1
            continue
        if a == "-c":
            i += 1
            continue
        if not a.startswith("-") and os.path.splitext(a)[1] in (".c", ".cc", ".cpp", ".cxx"):
            source = a
            i += 1
            continue
        # Preprocessor options serve the first step only.
        if a in ("-isystem", "-I", "-D", "-U", "-include", "-iquote"):
            pre_args += [a, args[i + 1]]
            i += 2
            continue
        pre_args.append(a)
        if not a.startswith(("-I", "-D", "-U")):
            cc_args.append(a)
        i += 1
    if out is None or source is None:
        return subprocess.call(launchers + argv)

    is_c = source.endswith(".c")
    pre = out + (".i" if is_c else ".ii")
    rc = subprocess.call([compiler] + pre_args + ["-E", source, "-o", pre])
    if rc != 0:
        return rc
    with open(pre, "rb") as f:
        text = f.read()
    try:
        converted = transcode(text)
    except UnicodeError as e:
        sys.stderr.write("%s: a literal cannot be written in GBK: %s\n" % (source, e))
        return 1
    if converted is not text:
        with open(pre, "wb") as f:
            f.write(converted)
    kind = "cpp-output" if is_c else "c++-cpp-output"
    rc = subprocess.call(launchers + [compiler] + cc_args +
                         ["-Wno-invalid-source-encoding", "-x", kind, "-c", pre, "-o", out])
    if rc == 0:
        os.remove(pre)
    return rc


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
