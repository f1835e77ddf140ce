"""Workspace and TMX outputs of the batch job queue from outside.

vantrel_run_files runs against the engine servers registered on the sandbox's
bus. Every workspace part is read back with olefile and checked field by field
(seven streams, counts, sentence ends, word ranges inside their sentences,
dictionary names, the two engine records and the style they carry); every
TMX file is parsed with xml.etree and checked against the TMX 1.1 structure.
Sentences are compared with a bare client's translation (pellam-script)."""

import glob
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

import olefile

BIN = os.path.join(os.environ["PELLAM_BUILD_DIR"], "bin")
SERVERS = ["P21TranslationEngineLocator", "P21FilterLanguages", "P21JCtTranslationEngine",
           "P21MultiTMASearch", "P21CsJTranslationEngine", "P21CompoTransEngine",
           "P21EJTranslationEngine"]
JCT = "Japanese to ChineseT"
CSJ = "ChineseS to Japanese"
EJ = "English to Japanese"
# Per pair: the engine's ProgID, its two names, the TMX language codes.
ENGINES = {
    JCT: ("P21JCtTranslationEngine.TranslationEngine", "Pellam2020 J to Ct Translation Engine",
          "11.0", "JA", "zh-TW"),
    CSJ: ("P21CsJTranslationEngine.TranslationEngine", "Pellam2020 Cs to J Translation Engine",
          "11.0", "zh-CN", "JA"),
    EJ: ("P21EJTranslationEngine.TranslationEngine", "Pellam2020 E to J Translation Engine",
         "17.0", "EN-US", "JA"),
}
STREAMS = ["SrcText", "TrgText", "TranslationEngineInfo3", "TranslationEngineInfo",
           "SentenceBoundaries", "DictionarySourceInfo", "DictionaryNames"]
PART_LIMITS = "HKLM\\SOFTWARE\\Halvorn_Corp\\PellamV21\\Vantrel\\FlushWsp"
PREFERENCES = "HKCU\\Software\\Halvorn_Corp\\PellamV21\\Vantrel\\Vantrel Preferences"
STYLES = ("HKCU\\Software\\Halvorn_Corp\\PellamV21\\CommonPreferences\\Translation Engine\\"
          "Pellam2020 E to J Translation Engine 17.0")

JAPANESE = ("私は学生です。今日は天気がいいです。\n"
            "日本語を勉強します。友達と映画を見ました！\n"
            "今日はいい天気ですね。\n")
CHINESE = "我是学生。今天天气很好。\n我学习日语。\n"
HTML = ("<HTML><HEAD><TITLE>学校</TITLE></HEAD>\n"
        "<BODY><P>私たちの<EM>学校</EM>。</P>\n<P>日本語を勉強します。x &lt; y</P></BODY></HTML>\n")


def long_japanese(lines):
    sentences = ["私は学生です。", "今日は天気がいいです。", "日本語を勉強します。",
                 "友達と映画を見ました！", "今日はいい天気ですね。"]
    return "".join("".join(sentences[(i + j) % 5] for j in range(3)) + "\n"
                   for i in range(lines))


def tool(name, *args, **kwargs):
    return subprocess.run([os.path.join(BIN, name), *args], capture_output=True, text=True,
                          timeout=600, **kwargs)


def run_files(items, out_dir, output, launcher=()):
    """Runs the queue; `items` is a list of (pair, file) or (pair, style, file)."""
    args = ["--output", output, "--out-dir", out_dir]
    for item in items:
        args += ["--pair", item[0]]
        if len(item) == 3:
            args += ["--style", item[1]]
        args.append(item[-1])
    result = subprocess.run([*launcher, os.path.join(BIN, "vantrel_run_files"), *args],
                            capture_output=True, text=True, timeout=600)
    # A sanitizer build reports undefined behaviour and goes on.
    assert "runtime error" not in result.stderr, result.stderr
    states = [line.split(" ")[2] for line in result.stdout.splitlines()
              if line.startswith("item ")]
    log = [line[5:] for line in result.stdout.splitlines() if line.startswith("log: ")]
    return result.returncode, states, log


def bare_translations(pair, texts):
    """A bare client's translation of each text (one engine, default style)."""
    script = ['Set e = CreateObject("%s")' % ENGINES[pair][0],
              "Set p = e.GetDefaultPreferences()", 'p.Preference("HTML") = "0"',
              "e.Preferences = p"]
    for text in texts:
        assert "\n" not in text and "\r" not in text, text
        script += ['Print "<<<"', 'Print e.Translate("%s")' % text.replace('"', '""')]
    result = tool("pellam-script", input="\n".join(script) + "\n")
    assert result.returncode == 0, result.stderr
    pieces = result.stdout.split("<<<\n")[1:]
    return [piece[:-1] if piece.endswith("\n") else piece for piece in pieces]


def engine_server_pid(program):
    """The process id of the engine server that owns the program's bus name."""
    reply = subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
         "string:org.pellam.Server." + program], capture_output=True, text=True, check=True)
    return int(reply.stdout.split()[-1])


class Reader:
    """Little-endian fields of one stream, each read checked."""

    def __init__(self, test, data):
        self.test, self.data, self.at = test, data, 0

    def int(self):
        self.test.assertLessEqual(self.at + 4, len(self.data), "stream ends inside a field")
        value = struct.unpack_from("<i", self.data, self.at)[0]
        self.at += 4
        return value

    def wide_string(self):
        end = self.at
        while True:
            self.test.assertLessEqual(end + 2, len(self.data), "no terminating NUL")
            if self.data[end:end + 2] == b"\0\0":
                break
            end += 2
        text = self.data[self.at:end].decode("utf-16-le")
        self.at = end + 2
        return text

    def rest(self):
        rest = self.data[self.at:]
        self.at = len(self.data)
        return rest

    def done(self):
        self.test.assertEqual(self.at, len(self.data), "bytes after the last field")


def style_entries(test, record):
    """The (name, value) entries of a style record; the record holds nothing more."""
    reader = Reader(test, record)
    entries = []
    for _ in range(reader.int()):
        name_length = reader.int()
        name = record[reader.at:reader.at + 2 * name_length].decode("utf-16-le")
        reader.at += 2 * name_length
        value_length = reader.int()
        value = record[reader.at:reader.at + 2 * value_length].decode("utf-16-le")
        reader.at += 2 * value_length
        entries.append((name, value))
    reader.done()
    return entries


class OutputsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for program in SERVERS:
            result = tool(program, "-RegServer")
            assert result.returncode == 0, program + result.stderr

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix=self.id().split(".")[-1], dir=os.environ["TMPDIR"])
        self.out = os.path.join(self.root, "out")
        os.makedirs(self.out)
        tool("pellam-reg", "delete", PART_LIMITS)

    def tearDown(self):
        tool("pellam-reg", "delete", PART_LIMITS)
        shutil.rmtree(self.root, ignore_errors=True)

    def source(self, name, text, encoding="utf-8"):
        path = os.path.join(self.root, name)
        with open(path, "wb") as f:
            f.write(text.encode(encoding, "surrogatepass"))
        return path

    def outputs(self, pattern):
        return sorted(glob.glob(os.path.join(self.out, pattern)))

    # --- workspace -----------------------------------------------------------------------

    def read_workspace(self, path, pair):
        """A part's sentences, word records, dictionary names and style, every field checked."""
        ole = olefile.OleFileIO(path)
        self.assertEqual(sorted(name[0] for name in ole.listdir()), sorted(STREAMS))
        stream = {name: ole.openstream(name).read() for name in STREAMS}
        ole.close()

        bounds = Reader(self, stream["SentenceBoundaries"])
        count = bounds.int()
        self.assertGreater(count, 0)
        ends = {side: [bounds.int() for _ in range(count)] for side in ("source", "target")}
        bounds.done()
        texts = {"source": stream["SrcText"].decode("utf-16-le"),
                 "target": stream["TrgText"].decode("utf-16-le")}
        sentences = {}
        for side in ("source", "target"):
            # Each end counts one character after every sentence before it.
            lengths, previous = [], -1
            for end in ends[side]:
                lengths.append(end - previous - 1)
                previous = end
            self.assertTrue(all(length >= 0 for length in lengths), ends[side])
            self.assertEqual(sum(lengths), len(texts[side]))
            at, sentences[side] = 0, []
            for length in lengths:
                sentences[side].append(texts[side][at:at + length])
                at += length

        words = Reader(self, stream["DictionarySourceInfo"])
        records, last = 0, -1
        while True:
            index = words.int()
            if index == -1:
                break
            self.assertTrue(last < index < count, (last, index, count))
            last = index
            record_count = words.int()
            self.assertGreater(record_count, 0)
            for _ in range(record_count):
                for side in ("source", "target"):
                    for _ in range(words.int()):
                        start, length = words.int(), words.int()
                        self.assertTrue(0 <= start and 0 <= length and
                                        start + length <= len(sentences[side][index]),
                                        (side, index, start, length))
                self.assertEqual(words.int(), 16)
                block = [words.int() for _ in range(4)]
                self.assertGreaterEqual(block[1], 0)
                records += 1
        words.done()

        names = Reader(self, stream["DictionaryNames"])
        k = names.int()
        self.assertEqual(names.int(), k)
        dictionaries = [names.wide_string() for _ in range(k)]
        self.assertEqual([names.int() for _ in range(k)], list(range(k)))
        names.done()

        prog_id, name, version = ENGINES[pair][:3]
        info3 = Reader(self, stream["TranslationEngineInfo3"])
        self.assertEqual(info3.wide_string(), pair)
        self.assertEqual(info3.wide_string(), name)
        style = info3.rest()
        info = Reader(self, stream["TranslationEngineInfo"])
        self.assertEqual(info.wide_string(), name + " " + version)
        self.assertEqual(info.rest(), style)
        # The names are the style's list: Dictionary_0, 1, ... up to the first empty one.
        values = dict(style_entries(self, style))
        listed = []
        while values.get("Dictionary_%d" % len(listed)):
            listed.append(values["Dictionary_%d" % len(listed)])
        self.assertEqual(listed, dictionaries)
        return {"sources": sentences["source"], "targets": sentences["target"],
                "records": records, "dictionaries": dictionaries, "style": style}

    def check_workspace(self, pair, source_text, parts):
        """The parts together hold every sentence of the source, each translated as a bare
        client translates it."""
        self.assertTrue(parts)
        read = [self.read_workspace(part, pair) for part in parts]
        sources = [s for part in read for s in part["sources"]]
        targets = [t for part in read for t in part["targets"]]
        self.assertEqual("".join(sources), source_text)
        kept = [(s.strip(), t.strip()) for s, t in zip(sources, targets) if s.strip()]
        bare = bare_translations(pair, [s for s, _ in kept])
        self.assertEqual([t for _, t in kept], [b.strip() for b in bare])
        self.assertGreater(sum(part["records"] for part in read), 0)
        return read

    def test_workspace_parts_of_text_and_html_sources(self):
        cases = [("plain.txt", JAPANESE), ("crlf.txt", JAPANESE.replace("\n", "\r\n")),
                 ("page.html", HTML)]
        for name, text in cases:
            with self.subTest(name):
                for old in self.outputs("*"):
                    os.remove(old)
                status, states, log = run_files([(JCT, self.source(name, text))], self.out,
                                                "workspace")
                self.assertEqual((status, states, log), (0, ["translated"], []))
                parts = self.outputs("*.peldoc")
                self.assertEqual([os.path.basename(p) for p in parts],
                                 ["(C) Translation of %s-000.peldoc" % name.split(".")[0]])
                if name.endswith(".html"):
                    self.read_workspace(parts[0], JCT)
                else:
                    # Line ends inside the parts are LF.
                    self.check_workspace(JCT, text.replace("\r\n", "\n"), parts)

    def test_parts_are_cut_at_the_line_and_byte_limits(self):
        text = long_japanese(40)
        for limit, value in [("FlushLine", 7), ("FlushSize", 300)]:
            with self.subTest(limit):
                for old in self.outputs("*"):
                    os.remove(old)
                tool("pellam-reg", "delete", PART_LIMITS)
                result = tool("pellam-reg", "add", PART_LIMITS, "-v", limit, "-t", "REG_DWORD",
                              "-d", str(value))
                self.assertEqual(result.returncode, 0, result.stderr)
                status, states, log = run_files([(JCT, self.source("long.txt", text))],
                                                self.out, "workspace")
                self.assertEqual((status, states, log), (0, ["translated"], []))
                parts = self.outputs("*.peldoc")
                self.assertEqual([os.path.basename(p)[-11:] for p in parts],
                                 ["-%03d.peldoc" % i for i in range(len(parts))])
                read = self.check_workspace(JCT, text, parts)
                for i, part in enumerate(read):
                    sizes = [2 * len(s) for s in part["sources"]]
                    last = i == len(read) - 1
                    if limit == "FlushLine":
                        self.assertEqual(len(sizes) == value, not last or len(sizes) == value)
                        self.assertLessEqual(len(sizes), value)
                    else:
                        # A part closes at the first sentence that finds the limit reached.
                        self.assertLess(sum(sizes[:-1]), value)
                        if not last:
                            self.assertGreaterEqual(sum(sizes), value)
                self.assertGreater(len(parts), 2)

    def test_the_style_recorded_is_the_jobs_stored_style(self):
        status, _, _ = run_files([(EJ, self.source("e.txt", "I am a student.\n"))], self.out,
                                 "workspace")
        self.assertEqual(status, 0)
        default = self.read_workspace(self.outputs("*.peldoc")[0], EJ)
        # A stored style of our own: the default's values with the dictionary list cut to one.
        entries = [(k, v) for k, v in style_entries(self, default["style"])
                   if not k.startswith("Dictionary_") or k == "Dictionary_0"]
        record = struct.pack("<i", len(entries))
        for key, value in entries:
            for text in (key, value):
                record += struct.pack("<i", len(text)) + text.encode("utf-16-le")
        for args in (["-v", "Mine", "-t", "REG_BINARY", "-d", record.hex()],):
            result = tool("pellam-reg", "add", STYLES, *args)
            self.assertEqual(result.returncode, 0, result.stderr)
        result = tool("pellam-reg", "add", STYLES + "\\Name", "-v", "Mine", "-d", "My style")
        self.assertEqual(result.returncode, 0, result.stderr)

        for old in self.outputs("*"):
            os.remove(old)
        status, states, log = run_files([(EJ, "My style", self.source("e.txt", "I am a student.\n"))],
                                        self.out, "workspace")
        self.assertEqual((status, states, log), (0, ["translated"], []))
        mine = self.read_workspace(self.outputs("*.peldoc")[0], EJ)
        exported = tool("pellam-reg", "export", STYLES, "-")
        self.assertEqual(exported.returncode, 0, exported.stderr)
        match = re.search(r'"Mine"=hex:((?:[0-9a-f]{2},?(?:\\\n\s*)?)+)', exported.stdout)
        self.assertIsNotNone(match, exported.stdout)
        saved = bytes.fromhex(re.sub(r"[^0-9a-f]", "", match.group(1)))
        self.assertEqual(mine["style"], saved)
        self.assertEqual(len(mine["dictionaries"]), 1)
        self.assertNotEqual(mine["style"], default["style"])

    def test_sgml_sources_write_nothing(self):
        # SGML files are on the files-to-ignore list: reported, nothing written.
        for output in ("workspace", "tmx"):
            with self.subTest(output):
                items = [(JCT, self.source("a.sgml", JAPANESE)), (JCT, self.source("b.sgm", JAPANESE))]
                status, states, log = run_files(items, self.out, output)
                self.assertEqual((status, states), (0, ["translated", "translated"]))
                self.assertEqual([line for line in log if "was ignored" in line],
                                 ["File '%s' was ignored" % path for _, path in items])
                self.assertEqual(self.outputs("*"), [])

    # --- TMX ------------------------------------------------------------------------------

    def read_tmx(self, path, pair):
        """The (source, target) segments; the file checked against the TMX 1.1 structure."""
        with open(path, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith("\ufeff<?xml".encode("utf-16-le")), data[:16])
        self.assertTrue(data.endswith("</body>\r\n</tmx>\r\n".encode("utf-16-le")))
        root = ET.fromstring(data)  # expat: strict XML 1.0, the BOM names the encoding
        source_code, target_code = ENGINES[pair][3:5]
        self.assertEqual((root.tag, root.attrib), ("tmx", {"version": "1.1"}))
        self.assertEqual([child.tag for child in root], ["header", "body"])
        header, body = root
        self.assertEqual(set(header.attrib), {"creationtool", "creationtoolversion", "segtype",
                                              "o-tmf", "adminlang", "srclang", "datatype",
                                              "creationdate", "creationid"})
        self.assertEqual(header.get("srclang"), source_code)
        self.assertEqual(header.get("segtype"), "sentence")
        self.assertRegex(header.get("creationdate"), r"^\d{8}T\d{6}Z$")
        self.assertEqual([(p.tag, p.get("type")) for p in header], [("prop", "RTFFontTable")])
        units = []
        for tu in body:
            self.assertEqual(tu.tag, "tu")
            self.assertEqual([(tuv.tag, tuv.get("lang")) for tuv in tu],
                             [("tuv", source_code), ("tuv", target_code)])
            segs = []
            for tuv in tu:
                self.assertEqual([seg.tag for seg in tuv], ["seg"])
                self.assertEqual(len(tuv[0]), 0)
                segs.append(tuv[0].text or "")
            units.append(tuple(segs))
        return units

    def test_tmx_of_text_and_html_sources_in_a_mixed_queue(self):
        items = [(JCT, self.source("a.txt", JAPANESE)),
                 (CSJ, self.source("b.txt", CHINESE)),
                 (JCT, self.source("c.html", HTML))]
        status, states, log = run_files(items, self.out, "tmx")
        self.assertEqual((status, states, log), (0, ["translated"] * 3, []))
        for (pair, path), text in zip(items, [JAPANESE, CHINESE, None]):
            base = os.path.splitext(os.path.basename(path))[0]
            outputs = self.outputs("*%s.tmx" % base)
            self.assertEqual(len(outputs), 1)
            units = self.read_tmx(outputs[0], pair)
            if text is None:
                continue
            kept = [(s, t) for s, t in units if s]
            self.assertEqual("".join(s for s, _ in kept), re.sub(r"\s", "", text))
            self.assertEqual([t for _, t in kept],
                             [b.strip() for b in bare_translations(pair, [s for s, _ in kept])])

    def test_a_mixed_queue_writes_each_items_own_pair_in_its_workspace(self):
        items = [(JCT, self.source("a.txt", JAPANESE)), (CSJ, self.source("b.txt", CHINESE)),
                 (JCT, self.source("c.txt", JAPANESE))]
        status, states, log = run_files(items, self.out, "workspace")
        self.assertEqual((status, states, log), (0, ["translated"] * 3, []))
        for (pair, path), text in zip(items, [JAPANESE, CHINESE, JAPANESE]):
            base = os.path.splitext(os.path.basename(path))[0]
            parts = self.outputs("*%s-000.peldoc" % base)
            self.assertEqual(len(parts), 1, base)
            self.check_workspace(pair, text, parts)

    def test_an_empty_source_gives_a_tmx_without_units_and_no_workspace_part(self):
        source = self.source("empty.txt", "")
        for output, pattern in [("tmx", "*.tmx"), ("workspace", "*.peldoc")]:
            with self.subTest(output):
                status, states, log = run_files([(JCT, source)], self.out, output)
                self.assertEqual((status, states, log), (0, ["translated"], []))
                written = self.outputs(pattern)
                if output == "tmx":
                    self.assertEqual(len(written), 1)
                    self.assertEqual(self.read_tmx(written[0], JCT), [])
                else:
                    self.assertEqual(written, [])

    def test_characters_xml_cannot_carry_give_well_formed_tmx(self):
        # Controls in a UTF-8 file, and a damaged UTF-16 file with lone surrogates.
        damaged = "私は\ud800学生です。今日は\udc00天気が\x01いいです。\n友達と\x0b映画を見ました！\n"
        items = [(JCT, self.source("controls.txt", "私は学生\x01です。\x07今日は天気が\x1fいいです。\n")),
                 (JCT, self.source("damaged.txt", "\ufeff" + damaged, "utf-16-le"))]
        status, states, log = run_files(items, self.out, "tmx")
        self.assertEqual((status, states), (0, ["translated"] * 2), log)
        for _, path in items:
            base = os.path.splitext(os.path.basename(path))[0]
            outputs = self.outputs("*%s.tmx" % base)
            self.assertEqual(len(outputs), 1)
            units = self.read_tmx(outputs[0], JCT)
            for source, target in units:
                for segment in (source, target):
                    self.assertIsNone(re.search("[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff"
                                                "\ud800-\udfff]", segment), segment)
            self.assertGreaterEqual(len([s for s, _ in units if s]), 2)

    # --- failures -------------------------------------------------------------------------

    def test_a_disk_filled_mid_part_fails_the_item_cleanly(self):
        if os.geteuid() != 0:
            self.skipTest("a private tmpfs needs root (a mount namespace of the tool's own)")
        source = self.source("long.txt", long_japanese(600))
        result = tool("pellam-reg", "add", PART_LIMITS, "-v", "FlushLine", "-t", "REG_DWORD",
                      "-d", "300")
        self.assertEqual(result.returncode, 0, result.stderr)
        for output in ("workspace", "tmx"):
            with self.subTest(output):
                # The output folder is a tmpfs of 96 KiB, mounted for the tool alone; what
                # it holds when the tool ends is copied out before the mount goes.
                kept = os.path.join(self.root, "kept-" + output)
                os.makedirs(kept)
                script = ('out=$1 kept=$2; shift 2; mount -t tmpfs -o size=96k tmpfs "$out" || '
                          'exit 99; "$@"; status=$?; cp -a "$out"/. "$kept"/; exit $status')
                launcher = ["unshare", "-m", "sh", "-c", script, "sh", self.out, kept]
                status, states, log = run_files([(JCT, source)], self.out, output, launcher)
                self.assertNotEqual(status, 99, "no tmpfs")
                self.assertEqual((status, states, log),
                                 (1, ["failed"], ["Not enough disk space to write output file.  "]))
                left = sorted(os.listdir(kept))
                if output == "tmx":
                    self.assertEqual(left, [])
                else:
                    # The parts written before stay whole; the one that failed left nothing.
                    self.assertEqual(left, ["(C) Translation of long-%03d.peldoc" % i
                                            for i in range(len(left))])
                    self.assertGreater(len(left), 0)
                    for part in left:
                        self.assertEqual(len(self.read_workspace(os.path.join(kept, part),
                                                                 JCT)["sources"]), 300)


    def test_a_stopped_or_failed_run_leaves_whole_outputs_or_none(self):
        source = self.source("long.txt", long_japanese(6000))
        result = tool("pellam-reg", "add", PART_LIMITS, "-v", "FlushLine", "-t", "REG_DWORD",
                      "-d", "500")
        self.assertEqual(result.returncode, 0, result.stderr)
        cases = [("tmx", True, "stop"), ("tmx", True, "kill"), ("tmx", False, "stop"),
                 ("workspace", True, "stop"), ("workspace", True, "kill"),
                 ("workspace", False, "stop")]
        for output, partial, how in cases:
            with self.subTest(output=output, partial=partial, how=how):
                for old in self.outputs("*"):
                    os.remove(old)
                result = tool("pellam-reg", "add", PREFERENCES, "-v",
                              "CreatePartialOutputFileOnErrors", "-t", "REG_DWORD",
                              "-d", "1" if partial else "0")
                self.assertEqual(result.returncode, 0, result.stderr)
                with subprocess.Popen(
                        [os.path.join(BIN, "vantrel_run_files"), "--pair", JCT, "--output",
                         output, "--out-dir", self.out, "--progress", source],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True) as run:
                    # Once a few thousand sentences are in (parts written), the run is cut.
                    for line in run.stdout:
                        if (line.startswith("progress ") and
                                int(line.split()[1].split("/")[0]) > 60000):
                            break
                    if how == "stop":
                        run.send_signal(signal.SIGINT)
                    else:
                        os.kill(engine_server_pid("P21JCtTranslationEngine"), signal.SIGKILL)
                    rest = run.stdout.read()
                states = [line.split(" ")[2] for line in rest.splitlines()
                          if line.startswith("item ")]
                self.assertEqual(states, ["canceled" if how == "stop" else "failed"])
                left = self.outputs("*")
                if not partial:
                    self.assertEqual(left, [])
                elif output == "tmx":
                    self.assertEqual(len(left), 1)
                    units = self.read_tmx(left[0], JCT)  # ends with its closing lines
                    self.assertGreater(len(units), 0)
                    self.assertLess(len(units), 18000)
                else:
                    self.assertGreater(len(left), 0)
                    for part in left:
                        self.assertEqual(len(self.read_workspace(part, JCT)["sources"]), 500)


if __name__ == "__main__":
    unittest.main()
