#!/usr/bin/python3
"""Checks the scripts, style sheets and page that the program compiles in, each as what it is.

Usage: text_resources_check.py SOURCE_DIR

Scripts are parsed by node; page style sheets by tinycss2, and the toolkit's by the toolkit's own parser,
which knows its property names; the page by html.parser, with its style parsed as a sheet and its event
handlers as scripts. Then what the C++ code and the files must agree on, and that no C++ string literal
holds script, style or markup any more.
"""

import glob
import os
import re
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

import tinycss2

WEB = "platform/gtk_web/resources"
PAGE_SHEETS = [f"{WEB}/full_screen_video.css", f"{WEB}/parked.css", f"{WEB}/find_match.css"]
TOOLKIT_SHEETS = [f"{WEB}/overlays.css", "platform/gtk/resources/window.css"]
SCRIPTS = [f"{WEB}/full_screen_video.js", f"{WEB}/exit_full_screen.js"]
PAGES = [f"{WEB}/error_page.html"]
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Bad(Exception):
    pass


def check_script(text, where):
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as f:
        f.write(text)
    try:
        run = subprocess.run(["node", "--check", f.name], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    if run.returncode != 0:
        raise Bad(f"{where}: not a script: {run.stderr.strip()}")


def without_comments_and_strings(text):
    return re.sub(r"/\*.*?\*/|\"(?:\\.|[^\"\\])*\"|'(?:\\.|[^'\\])*'", "", text, flags=re.S)


def shown(node):
    return node.message if node.type == "error" else tinycss2.serialize([node])[:60]


def check_sheet(text, where):
    """Rules made of selectors and declarations, nothing dropped by the parser, braces balanced."""
    depth = 0
    for c in without_comments_and_strings(text):
        depth += {"{": 1, "}": -1}.get(c, 0)
        if depth < 0:
            raise Bad(f"{where}: a '}}' closes nothing")
    if depth:
        raise Bad(f"{where}: {depth} block(s) left open")
    rules = tinycss2.parse_stylesheet(text, skip_whitespace=True, skip_comments=True)
    if not rules:
        raise Bad(f"{where}: no rules")
    for rule in rules:
        if rule.type != "qualified-rule":
            raise Bad(f"{where}:{rule.source_line}: not a rule: {shown(rule)}")
        if not tinycss2.serialize(rule.prelude).strip():
            raise Bad(f"{where}:{rule.source_line}: a rule without a selector")
        declarations = tinycss2.parse_declaration_list(rule.content, skip_whitespace=True, skip_comments=True)
        if not declarations:
            raise Bad(f"{where}:{rule.source_line}: an empty rule")
        for d in declarations:
            if d.type != "declaration":
                raise Bad(f"{where}:{d.source_line}: not a declaration: {shown(d)}")
            if not tinycss2.serialize(d.value).strip():
                raise Bad(f"{where}:{d.source_line}: '{d.name}' has no value")
    return rules


def check_toolkit_sheet(text, where):
    check_sheet(text, where)
    import gi

    gi.require_version("Gtk", "3.0")
    from gi.repository import GLib, Gtk

    try:
        Gtk.CssProvider().load_from_data(text.encode())
    except GLib.Error as e:
        raise Bad(f"{where}: the toolkit refuses it: {e.message}")


class PageChecker(HTMLParser):
    """Every element closed in order, the style a sheet, each event handler a script."""

    def __init__(self, where):
        super().__init__(convert_charrefs=True)
        self.where = where
        self.open = []
        self.doctype = False
        self.style = None

    def fail(self, what):
        line, column = self.getpos()
        raise Bad(f"{self.where}:{line}:{column}: {what}")

    def handle_decl(self, decl):
        self.doctype = self.doctype or decl.lower() == "doctype html"

    def handle_starttag(self, tag, attrs):
        if not self.doctype:
            self.fail("an element before <!DOCTYPE html>")
        for name, value in attrs:
            if name.startswith("on"):
                check_script(value or "", f"{self.where}:{self.getpos()[0]}: {name}")
        if tag == "style":
            self.style = ""
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.open.pop()

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.fail(f"</{tag}> closes {'<' + self.open[-1] + '>' if self.open else 'nothing'}")
        self.open.pop()
        if tag == "style":
            check_sheet(self.style, f"{self.where}: <style>")
            self.style = None

    def handle_data(self, data):
        if self.style is not None:
            self.style += data

    def close(self):
        super().close()
        if self.open:
            self.fail(f"<{self.open[-1]}> is never closed")


def check_page(text, where):
    checker = PageChecker(where)
    checker.feed(text)
    checker.close()


def check_full_screen_agreement(source):
    """The script, its sheet and the view that hands the page its key name the same things."""
    script = read(source, f"{WEB}/full_screen_video.js")
    sheet = read(source, f"{WEB}/full_screen_video.css")
    view = read(source, "platform/gtk_web/web_view_video_full_screen.cpp")
    facts = read(source, "platform/rules/engine_facts.h")
    mark = re.search(r"var mark = '([a-z-]+)';", script)
    code = re.search(r"var gestureCode = (\d+);", script)
    key = re.search(r"gesture_key == GDK_KEY_F(\d+)\);", view)
    keysym = re.search(r"gesture_key = (0x[0-9a-f]+);", facts)
    if not (mark and code and key and keysym):
        raise Bad("full screen: the mark, the key code or the view's key is no longer where it was")
    mark = mark.group(1)
    # The engine gives a function key the virtual-key code that pages have always seen: F1 is 112, F24 is 135.
    if int(code.group(1)) != 111 + int(key.group(1)):
        raise Bad(f"full screen: the view sends F{key.group(1)}, the script waits for code {code.group(1)}")
    # X's function keys run on from F1's symbol, 0xffbe.
    if int(keysym.group(1), 16) != 0xffbe + int(key.group(1)) - 1:
        raise Bad(f"full screen: the program's key {keysym.group(1)} is not the F{key.group(1)} the view asserts")
    plain = without_comments_and_strings(sheet)
    attributes = set(re.findall(r"\[([a-z-]+)", plain))
    if attributes != {mark}:
        raise Bad(f"full screen: the sheet selects on {sorted(attributes)}, the script marks with {mark}")
    read_by_sheet = set(re.findall(r"var\(--([a-z-]+)", plain))
    set_by_script = {f"{mark}-{name}" for name in re.findall(r"'--' \+ mark \+ '-([a-z]+)'", script)}
    if not read_by_sheet or read_by_sheet != set_by_script:
        raise Bad(f"full screen: the sheet reads {sorted(read_by_sheet)}, the script sets {sorted(set_by_script)}")


# Script, style or markup in a C++ string literal: raw strings marked as such, elements, declarations
# inside braces, the page's objects.
LITERAL = re.compile(r'R"(?:js|css|html)\(|"(?:\\.|[^"\\\n])*"')
LOOKS_LIKE_PAGE_TEXT = re.compile(
    r"^R\"|<!DOCTYPE|</?[a-z][a-z0-9]*[ >/]|\{[^{}]*:[^{}]*;|\b(?:document|window|location)\.[a-zA-Z]|function\s*\(")


def check_no_page_text_in_code(source):
    found = []
    for path in sorted(glob.glob(os.path.join(source, "**", "*.[ch]*"), recursive=True)):
        relative = os.path.relpath(path, source)
        if not re.match(r"(app|core|platform|ui)/", relative) or not relative.endswith((".cpp", ".h")):
            continue
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                code = re.sub(r"'(?:\\.|[^'\\])'", "", line)  # character literals, '"' among them
                code = code.split("//", 1)[0] if not code.lstrip().startswith("#") else ""
                for literal in LITERAL.findall(code):
                    if LOOKS_LIKE_PAGE_TEXT.search(literal):
                        found.append(f"{relative}:{number}: {literal[:70]}")
    if found:
        raise Bad("script, style or markup in C++ literals (make it a resource file):\n  " + "\n  ".join(found))


def read(source, relative):
    with open(os.path.join(source, relative), encoding="utf-8") as f:
        return f.read()


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    checks = [(check_sheet, f) for f in PAGE_SHEETS] + [(check_toolkit_sheet, f) for f in TOOLKIT_SHEETS]
    checks += [(check_script, f) for f in SCRIPTS] + [(check_page, f) for f in PAGES]
    failures = []
    for check, relative in checks:
        try:
            check(read(source, relative), relative)
        except Bad as e:
            failures.append(str(e))
    for check in (check_full_screen_agreement, check_no_page_text_in_code):
        try:
            check(source)
        except Bad as e:
            failures.append(str(e))
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(checks)} resources checked, {len(failures)} fault(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
