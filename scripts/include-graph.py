#!/usr/bin/env python3
"""Checks the folders of src/ against their layering by their #include lines.

Each folder may include only folders below it (the ranks below); folders of one rank may
include each other only where a pair is listed as allowed, and no cycle between folders is
allowed. The engines of WIDGET_FREE include no widget header: none of Qt Widgets (the names
of its include folder), none of Qt's print dialogs and nothing of widgets/. Prints every
offending include and exits 1 when there is one; with --graph prints the folder graph with
include counts. --qt-widgets DIR names Qt's QtWidgets include folder (found under the usual
places otherwise); --self-test plants violations in a scratch tree and checks they are caught.
The engine folders of ENGINES also name no window global (GLOBALS) and never the estimate
window's name prefix "FrmMis": what they need of a window is passed in.
"""
import glob
import os
import re
import sys
import tempfile
from collections import defaultdict

# Lower ranks first, as the folders' libraries link. A folder may include its own rank only
# through ALLOWED.
RANKS = [
    ["platform"],
    ["db"],
    ["data"],
    ["excel"],
    ["store", "widgets", "hin"],
    ["formats", "print", "masters"],
    ["formatsui", "printui"],
    ["lists", "editor"],
    ["shell"],
    ["guide"],
    ["app"],
]
ALLOWED = set()
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/[^"]+"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')

# The engines whose dialogs live in the folders above them.
WIDGET_FREE = ["print", "formats"]
# The folders below the windows, and the window globals none of them may name.
ENGINES = ["platform", "db", "data", "store", "formats", "excel", "print", "hin", "lists"]
GLOBALS = re.compile(r'\b(FrmMis|FrmMain|FrmPMsg2|FrmGid|FrmGid2)\b|"FrmMis')
# Qt's print dialogs are widgets, though their headers sit with QPrinter in QtPrintSupport.
PRINT_DIALOGS = {"QAbstractPrintDialog", "QPageSetupDialog", "QPrintDialog",
                 "QPrintPreviewDialog", "QPrintPreviewWidget", "qabstractprintdialog.h",
                 "qpagesetupdialog.h", "qprintdialog.h", "qprintpreviewdialog.h",
                 "qprintpreviewwidget.h"}


def find_qt_widgets(argv):
    if "--qt-widgets" in argv:
        return argv[argv.index("--qt-widgets") + 1]
    for pattern in ("/usr/include/*/qt6/QtWidgets", "/usr/include/qt6/QtWidgets",
                    "/usr/local/include/qt6/QtWidgets"):
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


def widget_headers(qt_widgets):
    """The header names that only Qt Widgets provides: a few of its lower-case headers
    forward to Qt Gui (qaction.h ...) and do not count."""
    names = set(os.listdir(qt_widgets))
    gui = os.path.join(os.path.dirname(qt_widgets), "QtGui")
    if os.path.isdir(gui):
        names -= set(os.listdir(gui))
    return names | PRINT_DIALOGS


def is_widget_header(header, names):
    if header == "QtWidgets" or header.startswith("QtWidgets/"):
        return True
    if header.startswith("QtPrintSupport/"):
        return header.split("/", 1)[1] in PRINT_DIALOGS
    return "/" not in header and header in names


def rank_of(folder):
    for i, names in enumerate(RANKS):
        if folder in names:
            return i
    return None


def check(root, widget_names, graph_wanted=False):
    edges = defaultdict(list)  # (from, to) -> ["file:line"]
    widget_includes = []  # "file:line: header"
    globals_named = []  # "file:line: name"
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for n, line in enumerate(f, 1):
                    if folder in ENGINES:
                        for g in GLOBALS.finditer(line):
                            globals_named.append(f"src/{folder}/{name}:{n}: {g.group(0)}")
                    m = INCLUDE.match(line)
                    if m and m.group(1) != folder and os.path.isdir(os.path.join(root, m.group(1))):
                        edges[(folder, m.group(1))].append(f"src/{folder}/{name}:{n}")
                    if folder not in WIDGET_FREE:
                        continue
                    s = SYSTEM_INCLUDE.match(line)
                    if (s and is_widget_header(s.group(1), widget_names)) or (
                            m and m.group(1) == "widgets"):
                        header = s.group(1) if s else line.split('"')[1]
                        widget_includes.append(f"src/{folder}/{name}:{n}: {header}")

    bad = []
    for (a, b), where in sorted(edges.items()):
        ra, rb = rank_of(a), rank_of(b)
        if ra is None or rb is None:
            bad.append((a, b, where, "folder without a rank"))
        elif rb > ra or (rb == ra and (a, b) not in ALLOWED):
            bad.append((a, b, where, "upward" if rb > ra else "across"))

    # Cycles between folders, whatever the ranks say.
    graph = defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    cycles = []
    state = {}

    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph[node]):
            if state.get(nxt) == 1:
                cycles.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node, [])

    out = []
    if graph_wanted:
        for (a, b), where in sorted(edges.items()):
            out.append(f"{a} -> {b}: {len(where)}")
    for a, b, where, why in bad:
        out.append(f"{why}: {a} -> {b} ({len(where)}): " + ", ".join(where[:5]))
    for c in cycles:
        out.append("cycle: " + " -> ".join(c))
    for w in widget_includes:
        out.append("widget header in an engine: " + w)
    for g in globals_named:
        out.append("window global in an engine: " + g)
    return (1 if bad or cycles or widget_includes or globals_named else 0), out


PLANTED = {
    # path: (text, what the check must report for it, or None)
    "widgets/QEGrid.h": ("#include <QTableView>\n", None),
    "data/Calc.h": ("#include <QString>\n", None),
    "print/Canvas.cpp": ("#include <QPainter>\n#include <QPrinter>\n#include <QAction>\n"
                         "#include \"data/Calc.h\"\n", None),
    "print/Dialog.h": ("#include <QDialog>\n", "src/print/Dialog.h:1: QDialog"),
    "print/Setup.cpp": ("// a comment line\n#  include <QtPrintSupport/QPrintDialog>\n",
                        "src/print/Setup.cpp:2: QtPrintSupport/QPrintDialog"),
    "print/Preview.cpp": ("#include <QPrintPreviewWidget>\n",
                          "src/print/Preview.cpp:1: QPrintPreviewWidget"),
    "formats/Import.cpp": ("#include \"widgets/QEGrid.h\"\n",
                           "src/formats/Import.cpp:1: widgets/QEGrid.h"),
    "formats/Log.h": ("#include <QtWidgets/QPlainTextEdit>\n",
                      "src/formats/Log.h:1: QtWidgets/QPlainTextEdit"),
    "formats/All.h": ("#include <QtWidgets>\n", "src/formats/All.h:1: QtWidgets"),
    "formats/Edit.cpp": ("#include <qlineedit.h>\n", "src/formats/Edit.cpp:1: qlineedit.h"),
}

# Window globals and the window-name prefix planted in engines, and names that only look alike.
PLANTED_GLOBALS = {
    "data/Engine.cpp": ("void f() { if (FrmMis) FrmMis->Save(); }\n",
                        ["src/data/Engine.cpp:1: FrmMis", "src/data/Engine.cpp:1: FrmMis"]),
    "store/Write.cpp": ("// a comment\nvoid g() { FrmMain->show(); }\n",
                        ["src/store/Write.cpp:2: FrmMain"]),
    "print/Run.cpp": ("auto* p = FrmPMsg2;\n", ["src/print/Run.cpp:1: FrmPMsg2"]),
    "lists/List.cpp": ("FrmGid->hide(); FrmGid2->hide();\n",
                       ["src/lists/List.cpp:1: FrmGid", "src/lists/List.cpp:1: FrmGid2"]),
    "formats/Read.cpp": ("if (key.startsWith(u\"FrmMis_\"_s)) grid();\n",
                         ["src/formats/Read.cpp:1: \"FrmMis"]),
    # Not a global: other names that contain one, and windows above the engines.
    "hin/Names.cpp": ("int FrmMisCount, myFrmMain; TFrmMainLike x;\n", []),
    "editor/Window.cpp": ("TFrmMis* FrmMis = nullptr; auto k = u\"FrmMis\"_s;\n", []),
}


def plant(root, planted):
    for path, (text, _) in planted.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)


def globals_self_test(widget_names):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "src")
        plant(root, PLANTED_GLOBALS)
        code, out = check(root, widget_names)
        reported = sorted(o.split(": ", 1)[1] for o in out)
        expected = sorted(e for _, es in PLANTED_GLOBALS.values() for e in es)
        if code != 1 or reported != expected:
            failures.append(f"planted globals: exit {code}, reported {out}, expected {expected}")
    return failures


def self_test(widget_names):
    failures = globals_self_test(widget_names)
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "src")
        plant(root, PLANTED)
        code, out = check(root, widget_names)
        reported = sorted(o.split(": ", 1)[1] for o in out if o.startswith("widget header"))
        expected = sorted(e for _, e in PLANTED.values() if e)
        if code != 1 or reported != expected or len(out) != len(expected):
            failures.append(f"planted: exit {code}, reported {out}, expected {expected}")
        for path, (_, e) in PLANTED.items():
            if e:
                os.remove(os.path.join(root, path))
        code, out = check(root, widget_names)
        if code != 0 or out:
            failures.append(f"clean: exit {code}, reported {out}")
    for f in failures:
        print(f)
    return 1 if failures else 0


def main(argv):
    qt_widgets = find_qt_widgets(argv)
    if not qt_widgets or not os.path.isdir(qt_widgets):
        print("Qt's QtWidgets include folder not found; name it with --qt-widgets")
        return 2
    names = widget_headers(qt_widgets)
    if "--self-test" in argv:
        return self_test(names)
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    code, out = check(root, names, "--graph" in argv)
    for line in out:
        print(line)
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
