"""The suite installed into a scratch prefix and used from there, as a user
would after `cmake --install`: the layout, the registration for this user, a
translation, every engine created by ProgID, and the unregistration, which
leaves no service file and no registry entry behind.

Run by CTest inside the sandbox (a private home and session bus); the build
folder comes in PELLAM_BUILD_DIR. Skipped where `cmake --install` cannot run.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["PELLAM_BUILD_DIR"]
ENGINES = [
    "P21JCtTranslationEngine", "P21JCsTranslationEngine", "P21CtJTranslationEngine",
    "P21CsJTranslationEngine", "P21CsETranslationEngine", "P21CsCtTranslationEngine",
    "P21CtCsTranslationEngine",
]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


def user_services():
    folder = os.path.join(os.environ.get("XDG_DATA_HOME", os.path.expanduser("~/.local/share")),
                          "dbus-1", "services")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


class InstalledSuiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cmake = shutil.which("cmake")
        if not cmake:
            raise unittest.SkipTest("cmake is not installed")
        cls.scratch = tempfile.mkdtemp(prefix="pellam-install-")
        cls.prefix = os.path.join(cls.scratch, "usr")
        result = run([cmake, "--install", BUILD, "--prefix", cls.prefix])
        if result.returncode != 0:
            raise unittest.SkipTest("cmake --install cannot run: " + result.stderr[-400:])
        cls.lib = os.path.join(cls.prefix, "lib", "pellam")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def tool(self, name, *args):
        return run([os.path.join(self.prefix, "bin", name), *args])

    def test_layout(self):
        with open(os.path.join(self.lib, "registration.list")) as f:
            programs = f.read().split()
        self.assertTrue(set(ENGINES + ["P21CompoTransEngine", "P21WebTranslator"]) <= set(programs))
        self.assertTrue({"P21AddinManager", "P21DelOfficeAddin"} <= set(programs))
        for program in programs:
            self.assertTrue(os.access(os.path.join(self.lib, program), os.X_OK), program)
            service = os.path.join(self.prefix, "share", "dbus-1", "services",
                                   "org.pellam.Server.%s.service" % program)
            with open(service) as f:
                self.assertIn('Exec="%s/%s" -Embedding' % (self.lib, program), f.read())
        for command in ["pellam-demo", "pellam-script", "pellam-reg", "pellam-install-register",
                        "P21WebTranslator", "P21AddinManager"]:
            link = os.path.join(self.prefix, "bin", command)
            self.assertEqual(os.path.realpath(link), os.path.join(self.lib, command))
        for data in ["JapaneseSChinese/DCT/lexicon.txt", "SChineseJapanese/DCT/pinyin.txt",
                     "SChineseTChinese/libSChTChSDK.so", "_PELLAMUSER.zdmjct",
                     "+UserDictsJCt.hninf", "libp21cnvdic04b.so"]:
            self.assertTrue(os.path.isfile(os.path.join(self.lib, data)), data)
        entry = os.path.join(self.prefix, "share", "applications", "org.pellam.WebTranslator.desktop")
        with open(entry) as f:
            self.assertIn('Exec="%s/P21WebTranslator" -Startup' % self.lib, f.read())
        self.assertTrue(os.path.isfile(os.path.join(
            self.prefix, "share", "icons", "hicolor", "scalable", "apps",
            "org.pellam.WebTranslator.svg")))
        # The add-in manager's menu entry opens its window; its helper lies beside it.
        addins = os.path.join(self.prefix, "share", "applications", "org.pellam.AddinManager.desktop")
        with open(addins) as f:
            self.assertIn('Exec="%s/P21AddinManager" -StartMenu' % self.lib, f.read())
        self.assertTrue(os.access(os.path.join(self.lib, "HNAdobeHelper"), os.X_OK))
        validate = shutil.which("desktop-file-validate")
        if validate:
            for desktop in [entry, addins]:
                result = run([validate, desktop])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_register_translate_unregister(self):
        before = self.tool("pellam-reg", "query", "HKLM\\SOFTWARE\\Halvorn_Corp", "-s").stdout
        self.assertEqual(user_services(), [])

        result = self.tool("pellam-install-register")
        self.assertEqual(result.returncode, 0, result.stderr)
        services = user_services()
        self.assertIn("org.pellam.Server.P21JCtTranslationEngine.service", services)
        for name in services:
            with open(os.path.join(os.environ["XDG_DATA_HOME"], "dbus-1", "services", name)) as f:
                self.assertIn(self.lib, f.read(), name)
        # A second run is harmless.
        self.assertEqual(self.tool("pellam-install-register").returncode, 0)

        demo = self.tool("pellam-demo")
        self.assertEqual(demo.returncode, 0, demo.stderr)
        self.assertIn("sentences translated", demo.stdout)

        script = os.path.join(self.scratch, "engines.vbs")
        with open(script, "w") as f:
            for engine in ENGINES:
                f.write('Set e = CreateObject("%s.TranslationEngine")\nPrint "%s"\n' % (engine, engine))
            f.write('Set l = CreateObject("P21CompositeTranslationEngine.CompositeEngineLocator")\n'
                    'For Each engine In l.AllTranslationEngineSpecs\n  Print engine.LanguagePair\nNext\n')
        result = self.tool("pellam-script", script)
        self.assertEqual(result.returncode, 0, result.stderr)
        for engine in ENGINES:
            self.assertIn(engine, result.stdout)
        self.assertIn("ChineseS to ChineseT", result.stdout)

        result = self.tool("pellam-install-register", "--unregister")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(user_services(), [])
        after = self.tool("pellam-reg", "query", "HKLM\\SOFTWARE\\Halvorn_Corp", "-s").stdout
        self.assertEqual(after, before)
        classes = self.tool("pellam-reg", "query", "HKCR\\CLSID", "-s")
        self.assertNotIn(self.lib, classes.stdout)


if __name__ == "__main__":
    unittest.main()
