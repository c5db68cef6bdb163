"""Byte-level checks of the sample package and the program's icons, and of
the generators that produce them (tools/generate_all.sh)."""

import os
import re
import unicodedata
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

from icon_reader import decode_png_rgba, parse_single_ico

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DATA = os.path.join(REPO, "data", "Data")
MODEL_DIR = os.path.join(DATA, "FW", "Quorvel KX-310")
ICON_DIR = os.path.join(REPO, "src", "ui", "resources", "icons")
GENERATE_ALL = os.path.join(REPO, "tools", "generate_all.sh")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class AdditionalIniTest(unittest.TestCase):
    EXPECTED_LINES = [
        "[scanner]",
        "item0 = Quorvel Inc., Quorvel KX-310",
        "item1 = Quorvel Inc., Quorvel KX-410D",
        "item2 = Quorvel Inc., Quorvel LX-310",
        "item3 = Quorvel Inc., Quorvel LX-410D",
        "",
        "[attribute]",
        "UpdateMode = 1",
    ]

    def test_lines_bytes_and_line_ends(self):
        data = read(os.path.join(DATA, "additional.ini"))
        data.decode("ascii")  # raises on any non-ASCII byte
        self.assertTrue(data.endswith(b" \r\n"))
        lines = data[:-2].split(b"\r\n")
        for line in lines:
            self.assertNotIn(b"\r", line)
            self.assertNotIn(b"\n", line)
            self.assertTrue(line.endswith(b" ") and not line.endswith(b"  "),
                            "line must end with exactly one blank: %r" % line)
        self.assertEqual([l[:-1].decode("ascii") for l in lines], self.EXPECTED_LINES)


# Section order and the comment line of each: (LCID, English name, hex).
SECTIONS = [
    (1033, "English - United States", "0409"),
    (1041, "Japanese", "0411"),
    (1036, "French - France", "040c"),
    (1031, "German - Germany", "0407"),
    (1040, "Italian - Italy", "0410"),
    (3082, "Spanish - Spain (Modern Sort)", "0c0a"),
    (1043, "Dutch - Netherlands", "0413"),
    (2070, "Portuguese - Portugal", "0816"),
    (2068, "Norwegian (Nynorsk)", "0814"),
    (1053, "Swedish", "041d"),
    (1030, "Danish", "0406"),
]

KEYS = ["MSG5", "MSG6", "MSG7", "MSG8", "MSG9", "MSG10", "MSG11", "MSG12", "MSG13",
        "IDS1", "IDS5", "IDS6", "IDS7", "IDS8", "IDS11", "IDS13", "IDS14", "IDS15",
        "IDS16", "IDS22", "IDS23", "IDS28", "IDS31", "IDS33", "IDS35", "IDS36"]

LANGUAGE_NAMES = {"IDS8": "English", "IDS11": "Japanese", "IDS13": "French",
                  "IDS14": "German", "IDS15": "Spanish", "IDS16": "Italian",
                  "IDS22": "Danish", "IDS23": "Dutch", "IDS28": "Norwegian",
                  "IDS31": "Swedish", "IDS33": "Portuguese"}

# English texts as stored: a line break is the two characters backslash, n.
ENGLISH = {
    "MSG5": "Failed to connect to the machine\\nCheck the following points and try again:\\n\\n"
            "- The machine is turned on.\\n- The machine is connected to the PC via a USB cable."
            "\\n\\nPlease refer to the User's Guide for details.",
    "MSG6": "Failed to connect to the machine\\nCheck the following points and try again:\\n\\n"
            "- The machine is turned on.\\n- The machine is connected to the PC via a USB cable."
            "\\n- The machine is set to TWAIN mode. If not, set the machine to TWAIN mode.\\n\\n"
            "Please refer to the User's Guide for details.",
    "MSG7": "After you click \"OK\", it takes about 30 seconds to prepare the firmware upgrade. "
            "Continue?",
    "MSG8": "Failed to upgrade the firmware.\\nCheck the following points and try again:\\n\\n"
            "- The SD card is inserted into the machine. If not, insert the SD card into the "
            "machine.\\n- The  battery may be low. Charge the battery to be able to upgrade the "
            "firmware.",
    "MSG9": "Important!\\n\\nTo avoid machine failure, do not attempt any of the following during "
            "the firmware update:\\n1)Pull out the USB cable.\\n2)Turn off the machine.\\n3)Set the "
            "Wi-Fi switch to Off.\\n\\nThe firmware upgrade is ready to begin, set the Wi-Fi switch "
            "to On and the firmware will start to upgrade.",
    "MSG10": "Upgrading the firmware of the machine\\n\\nPlease wait until the machine's LCD "
             "displays \"\"0\"\".\\n\\nAfter the firmware upgrade has been completed, check the "
             "version to make sure that the firmware upgrade has been successful.\\nPlease refer "
             "to the User's Guide for details.\\n\\nAfter using the machine, set the Wi-Fi switch "
             "back to Off.",
    "MSG12": "Firmware update failed!",
    "MSG13": "Firmware update completed!",
    "IDS1": "Quorvel Firmware Update Tool",
    "IDS5": "Please wait\u2026",
    "IDS6": "OK",
    "IDS7": "Cancel",
    "IDS35": "Select Language",
    "IDS36": "Confirmed",
}

# Texts that each language must translate rather than copy from English.
TRANSLATED_KEYS = ["MSG5", "MSG6", "MSG7", "MSG8", "MSG9", "MSG10", "MSG11", "MSG12",
                   "MSG13", "IDS1", "IDS5", "IDS7", "IDS35", "IDS36"]


def parse_catalogue(text):
    """Strict reader of the expected layout: [LCID], comment, 26 entries,
    one empty line between sections. Returns [(name, comment, [(k, v)])]."""
    lines = text.split("\r\n")
    if lines[-1] != "":
        raise ValueError("file does not end with CR LF")
    lines.pop()
    sections, i = [], 0
    while i < len(lines):
        if sections:
            if lines[i] != "":
                raise ValueError("line %d: expected the empty separator line" % (i + 1))
            i += 1
        header = re.fullmatch(r"\[(\d+)\]", lines[i])
        if not header:
            raise ValueError("line %d: expected a section line" % (i + 1))
        comment = lines[i + 1]
        entries = []
        i += 2
        while i < len(lines) and lines[i] != "":
            key, sep, value = lines[i].partition(" = ")
            if not sep or not re.fullmatch(r"[A-Z]+\d+", key):
                raise ValueError("line %d: not 'KEY = value'" % (i + 1))
            entries.append((key, value))
            i += 1
        sections.append((header.group(1), comment, entries))
    return sections


class InfoIniTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.raw = read(os.path.join(DATA, "info.ini"))
        cls.text = cls.raw[2:].decode("utf-16-le")  # strict: bad units raise
        cls.sections = parse_catalogue(cls.text)
        cls.values = {int(name): dict(entries) for name, _, entries in cls.sections}

    def test_encoding_and_line_ends(self):
        self.assertEqual(self.raw[:2], b"\xff\xfe")
        self.assertNotIn("\ufeff", self.text)
        stripped = self.text.replace("\r\n", "")
        self.assertNotIn("\r", stripped)
        self.assertNotIn("\n", stripped)

    def test_sections_comments_and_key_order(self):
        self.assertEqual([int(name) for name, _, _ in self.sections],
                         [lcid for lcid, _, _ in SECTIONS])
        for (name, comment, entries), (lcid, english, hex_id) in zip(self.sections, SECTIONS):
            with self.subTest(section=lcid):
                self.assertEqual(comment, ";;%s\t%s\t%d" % (english, hex_id, lcid))
                self.assertEqual(int(hex_id, 16), lcid)
                self.assertEqual([k for k, _ in entries], KEYS)

    def test_english_texts(self):
        english = self.values[1033]
        for key, expected in ENGLISH.items():
            with self.subTest(key=key):
                self.assertEqual(english[key], expected)

    def test_wifi_key_notice(self):
        msg11 = self.values[1033]["MSG11"]
        self.assertTrue(msg11.startswith("Important!\\n\\n"))
        self.assertIn("8-letter security key", msg11)
        self.assertIn("Wi-Fi settings", msg11)
        wifi_key = re.search(r"\\n([^\\]*)$", msg11).group(1).split()[-1]
        self.assertRegex(wifi_key, r"^[A-Z]{8}$")
        for lcid, values in self.values.items():
            with self.subTest(section=lcid):
                self.assertTrue(values["MSG11"].endswith(wifi_key))

    def test_language_names_are_english_everywhere(self):
        for lcid, values in self.values.items():
            with self.subTest(section=lcid):
                self.assertEqual({k: values[k] for k in LANGUAGE_NAMES}, LANGUAGE_NAMES)

    def test_no_text_carries_a_control_character(self):
        """As the catalogue reads them (its one escape, backslash-n, a line feed): no control
        character anywhere, but the line feeds inside a message text. A one-line control's text
        (IDS: captions, buttons, the check box) has none, and no text starts or ends with one:
        it shows as a box after the word."""
        for lcid, values in self.values.items():
            for key, value in values.items():
                with self.subTest(section=lcid, key=key):
                    text = value.replace("\\n", "\n")
                    controls = [c for c in text if unicodedata.category(c) == "Cc" and c != "\n"]
                    self.assertEqual(controls, [])
                    self.assertEqual(text, text.strip("\n"))
                    if key.upper().startswith("IDS"):
                        self.assertNotIn("\n", text)

    def test_values_survive_the_profile_reader(self):
        for lcid, values in self.values.items():
            for key, value in values.items():
                with self.subTest(section=lcid, key=key):
                    self.assertLessEqual(len(value.encode("utf-16-le")) // 2, 519)
                    self.assertTrue(value)
                    self.assertEqual(value, value.strip())
                    self.assertFalse(len(value) >= 2 and value[0] in "\"'"
                                     and value[0] == value[-1])
                    # The only escape is backslash-n.
                    self.assertNotIn("\\", value.replace("\\n", ""))
                    self.assertNotIn("\t", value)

    def test_other_languages_are_translated(self):
        english = self.values[1033]
        for lcid, values in self.values.items():
            if lcid == 1033:
                continue
            for key in TRANSLATED_KEYS:
                with self.subTest(section=lcid, key=key):
                    self.assertNotEqual(values[key], english[key])
                    # Same paragraph structure as the English text.
                    self.assertEqual(values[key].rstrip("\\n").count("\\n"),
                                     english[key].count("\\n"))
        kana_or_kanji = re.compile("[\u3040-\u30ff\u4e00-\u9fff]")
        for key in TRANSLATED_KEYS:
            with self.subTest(section=1041, key=key):
                self.assertRegex(self.values[1041][key], kana_or_kanji)


class FirmwareTest(unittest.TestCase):
    def test_version_text(self):
        self.assertEqual(read(os.path.join(MODEL_DIR, "ver.txt")), b"0.40")

    def test_image(self):
        images = [n for n in os.listdir(MODEL_DIR) if n.lower().endswith(".bin")]
        self.assertEqual(images, ["QuorvelKX310_FW_V0.40.bin"])
        data = read(os.path.join(MODEL_DIR, images[0]))
        self.assertEqual(len(data), 687972)
        self.assertNotEqual(data[-1], 0)
        magic, fmt, header_size, model, version, length, crc = struct.unpack_from(
            "<4sHH32s16sII", data)
        self.assertEqual((magic, fmt, header_size), (b"QVFW", 1, 64))
        self.assertEqual(model.rstrip(b"\0"), b"Quorvel KX-310")
        self.assertEqual(version.rstrip(b"\0"), b"0.40")
        body = data[header_size:]
        self.assertEqual(length, len(body))
        self.assertEqual(crc, zlib.crc32(body))
        # The body is stream data, not a fill: no long zero runs.
        self.assertNotIn(b"\0" * 16, body)


# (path, width/height, file size)
ICONS = [
    (os.path.join(ICON_DIR, "app.ico"), 64, 16958),
    (os.path.join(ICON_DIR, "battery_low.ico"), 48, 9662),
    (os.path.join(ICON_DIR, "battery_half.ico"), 48, 9662),
    (os.path.join(ICON_DIR, "battery_full.ico"), 48, 9662),
    (os.path.join(ICON_DIR, "memory_card.ico"), 48, 9662),
    (os.path.join(MODEL_DIR, "exe.ico"), 64, 16958),
]


class IconTest(unittest.TestCase):
    def test_structure_mask_and_antialiasing(self):
        for path, size, file_size in ICONS:
            with self.subTest(icon=os.path.basename(path)):
                data = read(path)
                self.assertEqual(len(data), file_size)
                image = parse_single_ico(data)
                self.assertEqual((image.width, image.height), (size, size))
                alphas = [px[3] for row in image.rows_rgba for px in row]
                for row, mask_row in zip(image.rows_rgba, image.mask_bits):
                    self.assertEqual(mask_row, [int(px[3] == 0) for px in row])
                self.assertIn(255, alphas)  # has opaque art
                self.assertIn(0, alphas)  # and a transparent surround
                # Curves and slants leave partly covered pixels; a
                # rasteriser without coverage sampling leaves none.
                partial = sum(1 for a in alphas if 0 < a < 255)
                self.assertGreater(partial, 16, "edges are not anti-aliased")

    def test_icotool_lists_one_32bit_image(self):
        for path, size, _ in ICONS:
            with self.subTest(icon=os.path.basename(path)):
                listing = subprocess.run(["icotool", "-l", path], capture_output=True,
                                         text=True, check=True).stdout
                self.assertEqual(listing.strip(),
                                 "--icon --index=1 --width=%d --height=%d --bit-depth=32 "
                                 "--palette-size=0" % (size, size))

    def test_icotool_reads_the_same_pixels(self):
        with tempfile.TemporaryDirectory() as scratch:
            for path, _, _ in ICONS:
                with self.subTest(icon=os.path.basename(path)):
                    png = os.path.join(scratch, "out.png")
                    subprocess.run(["icotool", "-x", "-o", png, path], check=True)
                    expected = parse_single_ico(read(path)).rows_rgba
                    actual = decode_png_rgba(read(png))
                    # Colour under alpha 0 carries no meaning; compare the rest.
                    clear = lambda rows: [[px if px[3] else (0, 0, 0, 0) for px in r] for r in rows]
                    self.assertEqual(clear(actual), clear(expected))

    def test_icotool_sees_the_art_upright(self):
        """Rows are stored bottom-up; a flipped write would still agree with
        itself, so check where known features land in the peer's picture."""
        gold = lambda r, g, b: r > 180 and g > 120 and b < 110
        badge_green = lambda r, g, b: g > 120 and r < 90 and b < 110
        cases = [  # icon, colour test, (x range, y range) as fractions
            ("memory_card.ico", gold, ((0.0, 1.0), (0.0, 0.34))),
            ("app.ico", badge_green, ((0.5, 1.0), (0.5, 1.0))),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            for name, test, ((x0, x1), (y0, y1)) in cases:
                with self.subTest(icon=name):
                    png = os.path.join(scratch, "out.png")
                    subprocess.run(["icotool", "-x", "-o", png, os.path.join(ICON_DIR, name)],
                                   check=True)
                    rows = decode_png_rgba(read(png))
                    size = len(rows)
                    hits = [(x, y) for y, row in enumerate(rows) for x, (r, g, b, a) in
                            enumerate(row) if a == 255 and test(r, g, b)]
                    self.assertGreater(len(hits), 20)
                    for x, y in hits:
                        self.assertTrue(x0 * size <= x < x1 * size and y0 * size <= y < y1 * size,
                                        "feature pixel at %d,%d" % (x, y))

    def test_battery_bars_show_their_level(self):
        def count(name, test):
            image = parse_single_ico(read(os.path.join(ICON_DIR, name)))
            return sum(1 for row in image.rows_rgba for r, g, b, a in row
                       if a == 255 and test(r, g, b))
        red = lambda r, g, b: r > g + 80 and r > b + 80
        green = lambda r, g, b: g > r + 60 and g > b + 40
        self.assertGreater(count("battery_low.ico", red), 20)
        self.assertEqual(count("battery_low.ico", green), 0)
        half = count("battery_half.ico", green)
        full = count("battery_full.ico", green)
        self.assertEqual(count("battery_half.ico", red), 0)
        self.assertGreater(half, 100)
        self.assertGreater(full, half * 1.6)


class GeneratorTest(unittest.TestCase):
    def test_committed_files_match_generator_output(self):
        result = subprocess.run([GENERATE_ALL, "--check"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_check_names_every_kind_of_difference(self):
        model = os.path.join("data", "Data", "FW", "Quorvel KX-310")
        cases = [
            ("changed byte", os.path.join("data", "Data", "info.ini"), "differs"),
            ("missing file", os.path.join(model, "ver.txt"), "missing"),
            ("stale file", os.path.join(model, "QuorvelKX310_FW_V0.30.bin"), "not produced"),
        ]
        for label, relative, word in cases:
            with self.subTest(case=label), tempfile.TemporaryDirectory() as root:
                for part in ("tools", "data", os.path.join("src", "ui", "resources", "icons")):
                    shutil.copytree(os.path.join(REPO, part), os.path.join(root, part),
                                    ignore=shutil.ignore_patterns("__pycache__"))
                target = os.path.join(root, relative)
                if label == "changed byte":
                    data = bytearray(read(target))
                    data[100] ^= 1
                    with open(target, "wb") as f:
                        f.write(data)
                elif label == "missing file":
                    os.remove(target)
                else:
                    with open(target, "wb") as f:
                        f.write(b"old")
                result = subprocess.run([os.path.join(root, "tools", "generate_all.sh"),
                                         "--check"], capture_output=True, text=True)
                self.assertEqual(result.returncode, 1)
                self.assertIn(word, result.stderr)
                self.assertIn(relative.replace(os.sep, "/"), result.stderr)


if __name__ == "__main__":
    unittest.main()
