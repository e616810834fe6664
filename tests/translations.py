#!/usr/bin/env python3
# Checks the window's catalogues (app/translations/*.ts): each holds exactly the texts lupdate
# finds in app/ today, none unfinished or left over, and each translation keeps its source's
# placeholders, accelerator, file patterns and command-line options.
#   tests/translations.py LUPDATE SOURCE-DIR
# Exits 77 (skipped) when lupdate is not installed.
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLURAL_FORMS = {"ja": 1}  # every other language here has two: one, other

PLACEHOLDER = re.compile(r"%(?:n|L?\d+)")
ACCELERATOR = re.compile(r"&(?=[^&\s])")
PATTERN = re.compile(r"\*\.[\w*]+")
OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z-]*")


def messages(path):
    """(context, source) -> (message element) for every message of a catalogue."""
    result = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            result[(name, message.findtext("source"))] = message
    return result


def translations(message):
    element = message.find("translation")
    if message.get("numerus") == "yes":
        return [form.text or "" for form in element.iter("numerusform")]
    return [element.text or ""]


def problems_of(ts, lupdate, source):
    found = []
    language = ET.parse(ts).getroot().get("language")
    if ts.stem != "veltrane_" + language:
        found.append(f"the file's name does not match its language {language}")
    have = messages(ts)
    with tempfile.TemporaryDirectory() as folder:
        fresh = pathlib.Path(folder) / ts.name
        shutil.copy(ts, fresh)
        app = source / "app"
        files = sorted(str(p) for p in app.glob("*.cpp")) + sorted(str(p) for p in app.glob("*.h"))
        subprocess.run([lupdate, "-silent", "-I", str(source), "-locations", "none", "-no-obsolete",
                        *files, "-ts", str(fresh)], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        extracted = messages(fresh)
    for key in sorted(set(extracted) - set(have)):
        found.append(f"missing: {key}")
    for key in sorted(set(have) - set(extracted)):
        found.append(f"no longer in the code: {key}")
    for (context, source_text), message in sorted(have.items()):
        where = f"{context}: {source_text[:60]!r}"
        state = message.find("translation").get("type")
        if state:
            found.append(f"{state}: {where}")
        forms = translations(message)
        if message.get("numerus") == "yes" and len(forms) != PLURAL_FORMS.get(language, 2):
            found.append(f"{len(forms)} plural forms: {where}")
        for text in forms:
            if not text.strip():
                found.append(f"empty: {where}")
                continue
            for what, pattern in (("placeholders", PLACEHOLDER), ("file patterns", PATTERN),
                                  ("options", OPTION)):
                if sorted(pattern.findall(source_text)) != sorted(pattern.findall(text)):
                    found.append(f"{what} differ: {where} -> {text[:60]!r}")
            if bool(ACCELERATOR.search(source_text)) != bool(ACCELERATOR.search(text)) or \
                    len(ACCELERATOR.findall(text)) > 1:
                found.append(f"accelerator differs: {where} -> {text!r}")
    return found


def main():
    lupdate, source = sys.argv[1], pathlib.Path(sys.argv[2])
    if not shutil.which(lupdate):
        print(f"skipped: {lupdate} is not installed (Debian: qt6-l10n-tools)")
        return 77
    catalogues = sorted((source / "app" / "translations").glob("veltrane_*.ts"))
    if not catalogues:
        print("no catalogues in app/translations")
        return 1
    failed = 0
    for ts in catalogues:
        found = problems_of(ts, lupdate, source)
        for problem in found:
            print(f"{ts.name}: {problem}")
        failed += bool(found)
    print(f"{len(catalogues)} catalogues checked, {failed} with problems")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
