# Copyright (c) 2026 the Veltrane developers
# SPDX-License-Identifier: MIT
#
# GNOME Files' context menu (nautilus-python, Nautilus 43 and later): "Encrypt with Veltrane" on
# files, "Decrypt with Veltrane" on .vlq and age files, "Upgrade to age with Veltrane" on .vlq
# files. An entry is offered only when every selected item qualifies and is a local file.

import gettext
import pathlib
import sys

import gi

gi.require_version("Nautilus", "4.0")
from gi.repository import Gio, GLib, GObject, Nautilus  # noqa: E402

APP_ID = "io.github.veltrane.Veltrane"
VLQ_TYPE = "application/x-veltrane-encrypted"
AGE_TYPE = "application/x-age-encrypted"


# The type comes from the MIME database (by name or header); the ending is asked too, in any
# case, for a system where Veltrane's types are not known yet.
def is_vlq(info):
    return info.get_mime_type() == VLQ_TYPE or info.get_name().lower().endswith(".vlq")


def is_age(info):
    return info.get_mime_type() == AGE_TYPE or info.get_name().lower().endswith(".age")


# The words in the user's language, from Veltrane's own catalogues (share/locale beside the
# share/nautilus-python/extensions this file is installed in); English where there is none.
LOCALE = pathlib.Path(__file__).resolve().parents[2] / "locale"
_ = gettext.translation("veltrane", LOCALE, fallback=True).gettext

# (option, name, tooltip, whether a file takes it)
ENTRIES = (
    ("--encrypt", _("Encrypt with Veltrane"),
     _("Encrypt the selected files into .vlq files beside them"), lambda info: True),
    ("--decrypt", _("Decrypt with Veltrane"),
     _("Decrypt the selected .vlq and .age files into files beside them"),
     lambda info: is_vlq(info) or is_age(info)),
    ("--upgrade", _("Upgrade to age with Veltrane"),
     _("Upgrade the selected .vlq files to age files beside them"), is_vlq),
)


def local_path(info):
    """The path of a local file that is no folder; None for anything else."""
    if info.get_uri_scheme() != "file" or info.is_directory():
        return None
    return info.get_location().get_path()


def run(item, option, paths):
    # No shell: each path is an argument of its own, and an absolute one, so none reads as an
    # option. Gio.Subprocess takes names that are not UTF-8 (GLib.spawn_async does not), looks
    # the program up in PATH, and reaps it when it ends, kept or not.
    try:
        Gio.Subprocess.new(["veltrane", option, *paths], Gio.SubprocessFlags.NONE)
    except GLib.Error as error:
        print(f"veltrane.py: cannot run veltrane {option}: {error.message}", file=sys.stderr)


class VeltraneMenu(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, files):
        paths = [local_path(info) for info in files]
        if not paths or None in paths:
            return []
        items = []
        for option, name, tip, takes in ENTRIES:
            if all(takes(info) for info in files):
                item = Nautilus.MenuItem(name="Veltrane::" + option[2:], label=name, tip=tip,
                                         icon=APP_ID)
                item.connect("activate", run, option, paths)
                items.append(item)
        return items
