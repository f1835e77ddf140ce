"""Runs scripts/check-tiers on small trees: one include per case, which the
check must accept or refuse with the expected reason."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'check-tiers')

# (including file, include line, part of the reason, or None when allowed)
CASES = [
    ('engine/chain/token.cpp', '#include "common/errors/error.h"', None),
    ('engine/server/engine.cpp', '#include "common/server/module.h"', None),
    ('programs/P/main.cpp', '#include "standins/tmsearch/search.h"', None),
    ('framework/ui/menu.cpp', '#include <QtWidgets/QMenu>', None),
    ('standins/editor/window.cpp', '#include <QWidget>', None),
    ('tests/integration/two.cpp', '#include <QWidget>', None),
    ('common/style/tests/style_test.cpp', '#include "common/testing/fake_preferences.h"', None),
    ('engine/chain/tests/t.cpp', '#include "common/testing/fake_preferences.h"', None),
    ('engine/chain/markup/tests/t.cpp', '#include "engine/testing/golden.h"', None),
    ('platform/com/tests/t.cpp', '#include "platform/testing/sample.h"', None),
    ('bench/standins/b.cpp', '#include "standins/testing/sdk.h"', None),
    ('engine/server/tests/t.cpp', '#include "engine/server/tests/helper.h"', None),
    ('engine/chain/words/word.cpp', '#include "interfaces/translation_engine.h"', None),
    ('engine/chain/token.cpp', '#include <vector>', None),
    ('batch/app/window.cpp', '#include "batch/documents/job.h"', None),
    ('styles/app/window.cpp', '#include "styles/transfer/export.h"', None),
    ('tools/userdata/tests/t.cpp', '#include "tools/userdata/convert.h"', None),
    ('web/page.cpp', '#include "engine/chain/token.h"', None),
    ('composite/pivot.cpp', '#include "engine/chain/token.h"', None),
    ('engine/dictionary/d.cpp', '#include "engine/server/binding/lock.h"', None),

    ('engine/chain/token.cpp', '#include "engine/server/binding/lock.h"',
     'engine/chain never reaches engine/server'),
    ('engine/chain/output/tests/t.cpp', '#include "common/server/module.h"',
     'engine/chain never reaches'),
    ('common/style/style.h', '#include <QString>', 'Qt only'),
    ('web/proxy.cpp', '#include <QtNetwork/QTcpSocket>', 'Qt only'),
    ('composite/pivot.cpp', '#include "framework/ui/chooser.h"', 'never reach framework/ui'),
    ('standins/engine/session.cpp', '#include "common/errors/error.h"',
     'stand-ins reach only interfaces, platform'),
    ('engine/server/engine.cpp', '#include "standins/engine/lexicon.h"', 'run time'),
    ('engine/server/engine.cpp', '#include "platform/testing/sample.h"', 'test code only'),
    ('platform/text/tests/t.cpp', '#include "engine/testing/fake_engine.h"',
     'engine/testing is above platform'),
    ('platform/fs/tests/t.cpp', '#include "common/paths/paths.h"', 'common is above platform'),
    ('interfaces/engine_pairs.h', '#include "common/languages/language.h"',
     'common is above interfaces'),
    ('platform/com/unknown.cpp', '#include "interfaces/translation_engine.h"',
     'interfaces is above platform'),
    ('framework/app.cpp', '#include "batch/app/window.h"', 'batch/app is above framework'),
    ('engine/testing/fake_engine.h', '#include "engine/server/engine.h"',
     'engine/chain never reaches'),
    ('common/style/tests/t.cpp', '#include "engine/server/tests/helper.h"',
     "another folder's test code"),
    ('common/style/style.cpp', '#include "engine/chain/token.h"',
     'engine/chain is above common'),
    ('common/style/tests/t.cpp', '#include "engine/testing/fake_engine.h"',
     'engine/testing is above common'),
    ('web/page.cpp', '#include "batch/documents/job.h"', 'web never includes batch/documents'),
    ('batch/documents/job.cpp', '#include "batch/app/window.h"',
     'batch/documents never includes batch/app'),
    ('batch/app/tests/t.cpp', '#include "styles/transfer/export.h"',
     'batch/app never includes styles/transfer'),
    ('styles/transfer/export.cpp', '#include "styles/app/window.h"',
     'styles/transfer never includes styles/app'),
    ('tools/userdata/convert.cpp', '#include "tools/startup/module.h"',
     'tools/userdata never includes tools/startup'),
    ('addins/host.cpp', '#include "web/proxy.h"', 'addins never includes web'),
    ('composite/pivot.cpp', '#include "engine/server/engine.h"', 'composite never reaches'),
    ('composite/tests/t.cpp', '#include "engine/variants/profile.h"', 'composite never reaches'),
    ('composite/pivot.cpp', '#include "engine/dictionary/browse.h"', 'composite never reaches'),
    ('framework/app/skeleton.cpp', '#include "engine/chain/token.h"', 'framework never reaches'),
    ('framework/ui/tests/t.cpp', '#include "composite/pivot.h"', 'framework never reaches'),
    ('engine/dictionary/d.cpp', '#include "engine/server/engine.h"',
     'only through engine/server/binding'),
    ('bench/unknown/b.cpp', '#include "platform/base/x.h"', 'bench/unknown has no anchor'),
    ('extras/e.cpp', '#include "platform/base/x.h"', 'extras/ has no tier'),
]


def run_check(files):
    """Writes the files (path: text) into a fresh tree and runs the check."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class CheckTiersTest(unittest.TestCase):
    def test_cases(self):
        for path, line, reason in CASES:
            with self.subTest(path=path, include=line):
                result = run_check({path: f'// probe\n{line}\n',
                                    'interfaces/translation_engine.idl': 'interface I;\n'})
                if reason is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                else:
                    self.assertEqual(result.returncode, 1)
                    shown = line.split('include ', 1)[1]
                    self.assertIn(f'{path}:2: {shown} (', result.stdout)
                    self.assertIn(reason, result.stdout)

    def test_idl_imports_are_checked(self):
        result = run_check({'interfaces/engine.idl': 'import "common/style/x.idl";\n',
                            'platform/com/idl/standard.idl':
                            '[object, cpp_declared("engine/chain/token.h")]\ninterface I;\n'})
        self.assertEqual(result.returncode, 1)
        self.assertIn('interfaces/engine.idl:1: "common/style/x.idl" (common is above', result.stdout)
        self.assertIn('standard.idl:1: "engine/chain/token.h" (engine/chain is above', result.stdout)

    def test_every_violation_is_listed(self):
        result = run_check({'platform/base/a.cpp': '#include "common/x.h"\n#include "engine/chain/y.h"\n',
                            'common/style/b.h': '#include <QString>\n'})
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stdout.splitlines()), 3, result.stdout)


if __name__ == '__main__':
    unittest.main()
