#!/usr/bin/env python3
# Checks the command line's message catalogues (po/*.po) and what veltrane-cli says with them:
# - each catalogue holds exactly the messages the code has today (scripts/update-po changes
#   nothing), every one translated, none fuzzy, msgfmt --check clean;
# - each translation keeps its message's placeholders (%1..%9, the classic %s), and a language's
#   plural messages have its number of forms;
# - in each language the help is the translated one, within 80 columns, and three errors come in
#   that language with the usual exit statuses; in the C locale everything is English.
#   tests/cli_messages.py VELTRANE-CLI SOURCE-DIR
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

PLACEHOLDER = re.compile(r"%[1-9s]")
LANGUAGES = {"de": 2, "fr": 2, "es": 2, "pt_BR": 2, "ja": 1}  # number of plural forms
# A locale of the language's own, for the check that LANG alone (with no LANGUAGE) chooses it.
COUNTRIES = {"de": "de_DE", "fr": "fr_FR", "es": "es_ES", "pt_BR": "pt_BR", "ja": "ja_JP"}


def unquote(text):
    return bytes(text, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def catalogue(path):
    """The entries of a .po file: dicts with msgid, msgid_plural, msgstr (a list), fuzzy."""
    entries, entry, field = [], None, None
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines() + [""]:
        if not line.strip():
            if entry is not None:
                entries.append(entry)
            entry, field = None, None
            continue
        if entry is None:
            entry = {"msgid": "", "msgid_plural": None, "msgstr": [], "fuzzy": False}
        if line.startswith("#,") and "fuzzy" in line:
            entry["fuzzy"] = True
        if line.startswith("#"):
            continue
        match = re.match(r'(msgid_plural|msgid|msgstr(?:\[\d+\])?) "(.*)"$', line)
        if match:
            field, value = match.group(1), unquote(match.group(2))
            if field.startswith("msgstr"):
                entry["msgstr"].append(value)
            else:
                entry[field] = value
        elif line.startswith('"') and field:
            value = unquote(line[1:-1])
            if field.startswith("msgstr"):
                entry["msgstr"][-1] += value
            else:
                entry[field] += value
    return [e for e in entries if e["msgid"] != ""]


def columns(line):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def catalogue_problems(source):
    found = []
    po = source / "po"
    with tempfile.TemporaryDirectory() as folder:
        for file in po.glob("*.po*"):
            shutil.copy(file, folder)
        for file in po.glob("veltrane.pot"):
            shutil.copy(file, folder)
        subprocess.run([str(source / "scripts" / "update-po"), folder], check=True)
        for name in ["veltrane.pot"] + [f"{language}.po" for language in LANGUAGES]:
            if (pathlib.Path(folder) / name).read_bytes() != (po / name).read_bytes():
                found.append(f"po/{name} is not up to date with the code: run scripts/update-po")
    english = {e["msgid"] for e in catalogue(po / "veltrane.pot")}
    for language, forms in LANGUAGES.items():
        path = po / f"{language}.po"
        check = subprocess.run(["msgfmt", "--check", "-o", os.devnull, str(path)], capture_output=True, text=True)
        if check.returncode != 0:
            found.append(f"{path.name}: msgfmt --check: {check.stderr.strip()}")
        entries = catalogue(path)
        if {e["msgid"] for e in entries} != english:
            found.append(f"{path.name}: its messages are not the code's")
        for e in entries:
            where = f"{path.name}: {e['msgid'][:60]!r}"
            if e["fuzzy"]:
                found.append(f"{where}: fuzzy")
            if not all(e["msgstr"]):
                found.append(f"{where}: untranslated")
                continue
            if e["msgid_plural"] is not None and len(e["msgstr"]) != forms:
                found.append(f"{where}: {len(e['msgstr'])} plural forms, not {forms}")
            wanted = sorted(set(PLACEHOLDER.findall(e["msgid"])))
            for text in e["msgstr"]:
                if sorted(set(PLACEHOLDER.findall(text))) != wanted:
                    found.append(f"{where}: placeholders {PLACEHOLDER.findall(text)}, not {wanted}")
                if text.endswith("\n") != e["msgid"].endswith("\n"):
                    found.append(f"{where}: the line end at its end differs")
    return found


def run(cli, arguments, environment, cwd):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env.update(environment)
    return subprocess.run([cli, *arguments], capture_output=True, env=env, cwd=cwd, stdin=subprocess.DEVNULL)


def translated(entries, msgid, *arguments):
    text = next(e["msgstr"][0] for e in entries if e["msgid"] == msgid)
    for number, argument in enumerate(arguments, 1):
        text = text.replace(f"%{number}", argument)
    return text


def program_problems(cli, source):
    found = []
    english_help = run(cli, ["--help"], {"LANG": "C"}, "/").stdout.decode()
    installed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().replace("utf8", "utf-8")
    with tempfile.TemporaryDirectory() as folder:
        pathlib.Path(folder, "pw").write_text("abcd\n")
        # (arguments, exit status, message, its arguments): a usage error, a missing operand, a file error.
        cases = [(["frob"], 2, "unknown command '%1'", "frob"),
                 (["encrypt", "only-one"], 2, "encrypt needs SOURCE and TARGET"),
                 (["decrypt", "--password-file=pw", "missing.vlq", "out"], 1, "Cannot open file %s")]
        for language in ["C"] + list(LANGUAGES):
            entries = [] if language == "C" else catalogue(source / "po" / f"{language}.po")
            settings = [{"LANG": "C"}] if language == "C" else [{"LANG": "C.UTF-8", "LANGUAGE": language}]
            own = COUNTRIES.get(language, "") + ".utf-8"
            if language != "C" and own.lower() in installed.split():
                settings.append({"LANG": COUNTRIES[language] + ".UTF-8"})
            elif language != "C":
                print(f"note: locale {COUNTRIES[language]}.UTF-8 is not installed; {language} is checked "
                      "through LANGUAGE only")
            for environment in settings:
                where = " ".join(f"{k}={v}" for k, v in environment.items())
                shown = run(cli, ["--help"], environment, folder)
                text = shown.stdout.decode()
                if language == "C":
                    if not text.startswith("Usage: veltrane-cli encrypt [OPTION]... SOURCE TARGET\n"):
                        found.append(f"{where}: --help is not the English one")
                else:
                    usage = [e for e in entries if e["msgid"].startswith("Usage: veltrane-cli")][0]
                    if not text.startswith(usage["msgstr"][0]) or text == english_help:
                        found.append(f"{where}: --help is not the {language} one")
                for line in text.splitlines():
                    if columns(line) > 80:
                        found.append(f"{where}: --help line of {columns(line)} columns: {line!r}")
                for arguments, status, msgid, *values in cases:
                    got = run(cli, arguments, environment, folder)
                    message = msgid if language == "C" else translated(entries, msgid)
                    for number, value in enumerate(values, 1):
                        message = message.replace(f"%{number}", value)
                    message = message.replace("%s", "missing.vlq")
                    first = got.stderr.decode().splitlines()[0] if got.stderr else ""
                    if got.returncode != status or not first.startswith("veltrane-cli: " + message):
                        found.append(f"{where}: {' '.join(arguments)}: status {got.returncode}, said {first!r}; "
                                     f"wanted {status} and {message!r}")
    return found


def main():
    cli, source = os.path.abspath(sys.argv[1]), pathlib.Path(sys.argv[2]).resolve()
    if not shutil.which("msgfmt") or not shutil.which("xgettext"):
        print("skipped: gettext's tools (msgfmt, xgettext) are not installed")
        return 77
    found = catalogue_problems(source) + program_problems(cli, source)
    for problem in found:
        print(problem)
    if not found:
        print(f"{len(LANGUAGES)} catalogues complete; help and errors in each language and in English")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
