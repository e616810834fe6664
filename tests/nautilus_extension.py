# GNOME Files' extension (dist/nautilus/veltrane.py) loaded as nautilus-python loads it, with
# Nautilus' introspection data: the entries it offers for selections of fake files, and the
# command line each runs (the spawn function replaced: no process is started).
# Usage: python3 tests/nautilus_extension.py EXTENSION.py   77 when Nautilus' data is missing.
import os
import pathlib
import runpy
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing left beside the extension, in dist/ or an install

try:
    import gi
    gi.require_version("Nautilus", "4.0")
    from gi.repository import Gio, GLib, Nautilus
except (ImportError, ValueError) as error:
    print(f"nautilus_extension: Nautilus 4.0's introspection data cannot be loaded ({error}; "
          "apt-get install python3-gi gir1.2-nautilus-4.0): the extension is not tried")
    sys.exit(77)

VLQ = "application/x-veltrane-encrypted"
AGE = "application/x-age-encrypted"
NAMES = {"--encrypt": "Encrypt with Veltrane", "--decrypt": "Decrypt with Veltrane",
         "--upgrade": "Upgrade to age with Veltrane"}
# The same in German and Japanese, as the desktop entry's actions say them.
TRANSLATED = {"de": ["Mit Veltrane verschlüsseln", "Mit Veltrane entschlüsseln", "Mit Veltrane zu age umwandeln"],
              "ja": ["Veltrane で暗号化", "Veltrane で復号", "Veltrane で age に変換"]}


class FakeFile:
    """What the extension may ask of a Nautilus.FileInfo, for a URI and a type."""

    def __init__(self, uri, mime, folder=False, path=None):
        self.uri, self.mime, self.folder, self.path = uri, mime, folder, path

    def get_uri_scheme(self):
        return GLib.Uri.peek_scheme(self.uri)

    def get_uri(self):
        return self.uri

    def get_location(self):
        # A remote file has a path too where gvfs mounts it: only the scheme tells.
        return Gio.File.new_for_path(self.path) if self.path else Gio.File.new_for_uri(self.uri)

    def get_mime_type(self):
        return self.mime

    def is_directory(self):
        return self.folder

    def get_name(self):
        return self.get_location().get_basename()


def local(path, mime, folder=False):
    return FakeFile(Gio.File.new_for_path(path).get_uri(), mime, folder, path)


vlq = local("/home/u/report.pdf.vlq", VLQ)
vlq_upper = local("/home/u/OLD.VLQ", "application/octet-stream")  # types not installed
age = local("/home/u/report.pdf.age", AGE)
age_by_header = local("/home/u/backup", AGE)
age_upper = local("/home/u/NOTES.AGE", "application/octet-stream")
plain = local("/home/u/notes.txt", "text/plain")
vlq_in_name = local("/home/u/notes-vlq", "application/octet-stream")
folder = local("/home/u/photos", "inode/directory", folder=True)
folder_vlq = local("/home/u/stuff.vlq", "inode/directory", folder=True)
# Quotes, spaces, a semicolon, a dollar, a leading dash and a newline stay in their argument.
odd = local("/home/u/-n 'a b'; $(x)\n\"c\".vlq", VLQ)
# A name that is not UTF-8 (a Latin-1 "ü"), as Python has it.
latin = local("/home/u/r\udcfcckseite.vlq", VLQ)
remote = FakeFile("sftp://host/home/u/report.vlq", VLQ,
                  path="/run/user/1000/gvfs/sftp:host=host/home/u/report.vlq")
trash = FakeFile("trash:///report.vlq", VLQ)

ALL = ("--encrypt", "--decrypt", "--upgrade")
# (what, selection, the options of the entries offered, in order)
CASES = (
    ("a .vlq file", [vlq], ALL),
    ("a .VLQ file of no known type", [vlq_upper], ALL),
    ("an age file", [age], ("--encrypt", "--decrypt")),
    ("an age file known by its header", [age_by_header], ("--encrypt", "--decrypt")),
    ("a .AGE file of no known type", [age_upper], ("--encrypt", "--decrypt")),
    ("a plain file", [plain], ("--encrypt",)),
    ("a file whose name ends in vlq without the dot", [vlq_in_name], ("--encrypt",)),
    ("a .vlq file with quotes, spaces and a dash in its name", [odd], ALL),
    ("a folder", [folder], ()),
    ("a folder named .vlq", [folder_vlq], ()),
    ("a .vlq file and an age file", [vlq, age], ("--encrypt", "--decrypt")),
    ("a .vlq file and a plain file", [vlq, plain], ("--encrypt",)),
    ("a .vlq file whose name is not UTF-8", [latin], ALL),
    ("two .vlq files", [vlq, odd], ALL),
    ("a file and a folder", [plain, folder], ()),
    ("a .vlq file and a folder", [vlq, folder], ()),
    ("a remote .vlq file", [remote], ()),
    ("a file in the trash", [trash], ()),
    ("a local and a remote .vlq file", [vlq, remote], ()),
    ("nothing", [], ()),
)

spawned = []


def fake_spawn(argv, flags):
    spawned.append((list(argv), flags))


def providers_of(path):
    extension = runpy.run_path(str(path), run_name="veltrane_extension")
    # nautilus-python takes every class of the module that provides menus.
    return [c for c in extension.values()
            if isinstance(c, type) and issubclass(c, Nautilus.MenuProvider)
            and c is not Nautilus.MenuProvider]


def language_faults(path):
    """The entries in the user's language: the extension installed beside Veltrane's catalogues
    (share/nautilus-python/extensions and share/locale), compiled here from po/."""
    source = pathlib.Path(__file__).resolve().parents[1] / "po"
    if not shutil.which("msgfmt") or not source.is_dir():
        print("nautilus_extension: msgfmt or po/ is missing: the entries' languages are not tried")
        return 0
    faults = 0
    with tempfile.TemporaryDirectory() as folder:
        share = pathlib.Path(folder) / "share"
        installed = share / "nautilus-python" / "extensions" / "veltrane.py"
        installed.parent.mkdir(parents=True)
        shutil.copy(path, installed)
        for language in TRANSLATED:
            catalogue = share / "locale" / language / "LC_MESSAGES" / "veltrane.mo"
            catalogue.parent.mkdir(parents=True)
            subprocess.run(["msgfmt", "-o", str(catalogue), str(source / f"{language}.po")], check=True)
        saved = os.environ.get("LANGUAGE")
        try:
            for language, wanted in list(TRANSLATED.items()) + [("C", list(NAMES.values()))]:
                os.environ["LANGUAGE"] = language
                items = providers_of(installed)[0]().get_file_items([vlq]) or []
                labels = [item.props.label for item in items]
                if labels != wanted:
                    print(f"nautilus_extension: LANGUAGE={language}: offers {labels}, not {wanted}")
                    faults += 1
        finally:
            if saved is None:
                os.environ.pop("LANGUAGE", None)
            else:
                os.environ["LANGUAGE"] = saved
    return faults


def main():
    # The selections below are asked in English, whatever the language of whoever runs this.
    os.environ["LANGUAGE"] = "C"
    providers = providers_of(sys.argv[1])
    if len(providers) != 1:
        print(f"nautilus_extension: {len(providers)} menu providers in {sys.argv[1]}, not 1")
        return 1
    provider = providers[0]()
    Gio.Subprocess.new = fake_spawn

    pipes = (Gio.SubprocessFlags.STDIN_PIPE | Gio.SubprocessFlags.STDOUT_PIPE
             | Gio.SubprocessFlags.STDERR_PIPE)
    faults = 0
    for what, selection, want in CASES:
        items = provider.get_file_items(selection) or []
        labels = [item.props.label for item in items]
        wanted = [NAMES[option] for option in want]
        if labels != wanted:
            print(f"nautilus_extension: {what}: offers {labels}, not {wanted}")
            faults += 1
            continue
        if len({item.props.name for item in items}) != len(items):
            print(f"nautilus_extension: {what}: two entries of one name")
            faults += 1
        paths = [f.path for f in selection]
        for option, item in zip(want, items):
            spawned.clear()
            item.activate()
            argv = ["veltrane", option, *paths]
            if len(spawned) != 1 or spawned[0][0] != argv:
                print(f"nautilus_extension: {what}: {NAMES[option]} runs {spawned}, not {argv}")
                faults += 1
            elif spawned[0][1] & pipes:
                print(f"nautilus_extension: {what}: {NAMES[option]} is given pipes that no one "
                      f"reads or writes ({spawned[0][1]})")
                faults += 1
    faults += language_faults(sys.argv[1])
    if faults:
        return 1
    print(f"nautilus_extension: {len(CASES)} selections get the entries and command lines "
          "they should, in German and Japanese too")
    return 0


sys.exit(main())
