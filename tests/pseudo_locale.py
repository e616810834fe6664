#!/usr/bin/env python3
# Writes the pseudo-locale catalogue: every text of a catalogue's sources accented and padded to
# at least 140 % of its length, line by line, so that a window shows where a longer language
# would be cut. Placeholders, accelerators, markup, file patterns, options and line breaks are
# kept as they are: the code parses some of them.
#   tests/pseudo_locale.py SOURCE.ts LANGUAGE OUT.ts
import re
import sys
import xml.etree.ElementTree as ET

ACCENTS = str.maketrans("aeiouycnsACEINOUY", "áëíöüýçñšÅÇÉÎÑÖÜÝ")
# Kept as they are: markup, entities, placeholders, accelerators (the letter too, so the key stays
# the same), file patterns and command-line options.
KEPT = re.compile(r"<[^>]*>|&[a-zA-Z]+;|&#\d+;|%(?:n|L?\d+)|&&|&.|\*\.[\w*]+|(?<![\w-])--?[a-z][a-z-]*")
FILLER = "ĺöŕëm íþšüm ðölöŕ šít åmëţ çöñšëçţëţüŕ åðíþíšçíñg ëlít "
PATTERN = re.compile(r"\*\.[\w*]+(?:;\*\.[\w*]+)*")


def accented(text):
    out, last = [], 0
    for kept in KEPT.finditer(text):
        out.append(text[last:kept.start()].translate(ACCENTS))
        out.append(kept.group())
        last = kept.end()
    out.append(text[last:].translate(ACCENTS))
    return "".join(out)


def padded(line):
    """One line: accented, in brackets, filled to 140 % of its length; markup at its end stays last."""
    body = line.strip()
    if not body:
        return line
    indent = line[: len(line) - len(line.lstrip())]
    trailing = line[len(line.rstrip()):]
    closing = re.search(r"(?:<[^>]*>)+$", body)
    tail = closing.group() if closing else ""
    body = body[: len(body) - len(tail)]
    want = -(-len(line.strip()) * 4 // 10)  # the 40 %, rounded up
    extra = want - 2  # the brackets count
    fill = (" " + FILLER * (extra // len(FILLER) + 1))[:max(extra, 0)]
    if fill.endswith(" "):
        fill = fill[:-1] + "ĺ"
    return f"{indent}[{accented(body)}{fill}]{tail}{trailing}"


def pseudo(text):
    # A file filter "Description|pattern|..." is split by the code: each description on its own.
    if re.search(r"\|\*\.", text):
        return "|".join(part if PATTERN.fullmatch(part) else padded(part) for part in text.split("|"))
    return "\n".join(padded(line) for line in text.split("\n"))


# What the code and translations.py need of a translation, found apart from KEPT so that a
# mistake there shows.
NEEDED = re.compile(r"%(?:n|L?\d+)|&[^&\s]|&&|<[^>]*>|\*\.[\w*]+|(?<![\w-])--?[a-z][a-z-]*|\n|\|")


def kept(text):
    return sorted(token.group() for token in NEEDED.finditer(text))


def main(source, language, out):
    root = ET.parse(source).getroot()
    catalogue = ET.Element("TS", {"version": "2.1", "language": language, "sourcelanguage": "en"})
    for context in root.iter("context"):
        new_context = ET.SubElement(catalogue, "context")
        ET.SubElement(new_context, "name").text = context.findtext("name")
        for message in context.iter("message"):
            new_message = ET.SubElement(new_context, "message", {k: v for k, v in message.attrib.items()
                                                                 if k == "numerus"})
            text = message.findtext("source")
            ET.SubElement(new_message, "source").text = text
            for extra in ("comment", "extracomment"):
                if message.find(extra) is not None:
                    ET.SubElement(new_message, extra).text = message.findtext(extra)
            translation = ET.SubElement(new_message, "translation")
            if kept(pseudo(text)) != kept(text):
                sys.exit(f"pseudo_locale.py: {text!r} lost a placeholder, accelerator or line break")
            if message.get("numerus") == "yes":
                for _ in range(2):  # one, other
                    ET.SubElement(translation, "numerusform").text = pseudo(text)
            else:
                translation.text = pseudo(text)
    ET.ElementTree(catalogue).write(out, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: tests/pseudo_locale.py SOURCE.ts LANGUAGE OUT.ts")
    main(*sys.argv[1:])
