"""The comparison of scripts/markup_road_sweep on small pages: each source
with the road's output, which the sweep must count as changed (with the
reason) or let pass; and the engines a page goes through."""

import importlib.machinery
import importlib.util
import os
import unittest

SWEEP = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'markup_road_sweep')
_loader = importlib.machinery.SourceFileLoader('markup_road_sweep', SWEEP)
sweep = importlib.util.module_from_spec(importlib.util.spec_from_loader(_loader.name, _loader))
_loader.exec_module(sweep)


def page(body):
    return '<html><head><title>t</title></head><body>%s</body></html>\n' % body


# (source body, output body, part of the reason; None when the output passes)
CASES = [
    # An element that enclosed words encloses none: the words went on
    # without it, on a Chinese page as on an English one.
    ('<p>请看<a href="m">镜像站点</a>。</p>', '<p>請看鏡像站點。<a href="m"></a></p>',
     "lost [('<', 'a', (('href', 'm'),), 'text', '')]"),
    ('<p>一个<em>发行版</em>。</p>', '<p>一個發行版。<em></em></p>',
     "gained [('<', 'em', (), 'empty', '')]"),
    ('<p>See <a href="m">mirrors</a>.</p>', '<p>See mirrors.<a href="m"></a></p>', 'events #'),
    # Words that pass the engine left their element.
    ('<p>这不同于<a href="x">RT-11</a>, 也不同。</p>', '<p>這不於RT<a href="x">-11</a>, 也不同。</p>',
     "'11RT'"),
    # A span that held only a no-break space, doubled into itself.
    ('<p>All<span>&nbsp;</span><span>x</span></p>',
     '<p>All<span>&nbsp;<span></span></span><span>x</span></p>', 'events #'),
    ('<p>全部<span>&nbsp;</span><span>类</span>。</p>',
     '<p>全部<span>&nbsp;<span></span></span><span>類</span>。</p>', 'sentence'),
    # An end tag that closes nothing, moved to the end of its sentence.
    ('<p>我是学生</a>。</p>', '<p>我是學生。</a></p>', "gained ['。']"),
    ('<p>我是学生</a>。<em>你好</em>。</p>', '<p>我是學生。<em>你好</em>。</a></p>', 'sentence'),
    ('<p>学生</a>你好</p>', '<p>學生你好</a></p>', "'text after'"),
    ('<p>See</a> this.</p>', '<p>See this.</a></p>', 'events #'),
    # Attribute values: translated ones keep what the engine passes, the
    # others are kept exactly.
    ('<p title="The manual">x</p>', '<p title="The handbook">x</p>', "'The handbook'"),
    ('<p title="Debian 手册">手册</p>', '<p title="手冊">手冊</p>', "('translated', '')"),
    ('<p><a href="a.html">手册</a>。</p>', '<p><a href="b.html">手冊</a>。</p>', "'b.html'"),
    ('<p><img src="a.png" alt="图">。</p>', '<p><img src="b.png" alt="圖">。</p>', "'b.png'"),

    # What the road may do: inline tags move with the words of their
    # sentence, translated texts change, B and I are dropped, white space
    # in a translated attribute is shortened, references are spelt anew.
    # An element whose words the engine dropped comes out empty, before or
    # after the translation; one whose words came through in another script
    # did not lose them.
    ('<p>只有<strong>不</strong>列在</p>', '<p>只有列在<strong></strong></p>', None),
    ('<p>書き込み権限を与え<em>ない</em>でください。</p>', '<p>請與書き込み権限。<em></em></p>', None),
    ('<p>请看<a href="m">镜像站点</a>。</p>', '<p>請看<a href="m"></a>鏡像站点。</p>', 'empty'),
    ('<p><em>名</em>を<em>のみ</em>。</p>', '<p><em>名</em>。<em></em></p>', None),
    ('<p><em>のみ</em>を<em>名</em>。</p>', '<p><em>名</em>。<em></em></p>', None),
    ('<table><tr><td>相同</td><td>是</td></tr></table>',
     '<table><tr><td></td><td>是</td></tr></table>', None),
    ('<table><tr><td>相同</td><td>是</td></tr></table>',
     '<table><tr><td></td><td>相同是</td></tr></table>', "'empty'"),
    ('<p><em>名</em>を<em>名</em>。</p>', '<p><em>名</em>名。<em></em></p>', 'empty'),
    # One that stood before the first word of its sentence comes out before
    # the translation and closes after it: it encloses the rest of that one
    # sentence, and only when its own words were dropped.
    ('<p><em>など</em>)。</p>', '<p><em>)。</em></p>', None),
    ('<p>(<code>R</code> <em>など</em>)。</p>', '<p>(<code>R</code> <em>)。</em></p>', None),
    ('<p><em>学生</em>好。</p>', '<p><em>學生好。</em></p>', "gained [('<', 'em', (), 'text', '。')]"),
    ('<p><em>など</em>)。次。</p>', '<p><em>)。次。</em></p>',
     "gained [('<', 'em', (), 'text', '。。')]"),
    ('<p><em>など</em>)ab</p>', '<p><em>)a</em>b</p>', "gained [('<', 'em', (), 'text', 'a')]"),
    ('<p>私は<a href="x">学生</a>です。</p>', '<p><a href="x">學生</a>我是。</p>', None),
    # An element rebuilt around each part of its words that the engine's
    # word order put apart, Latin text from outside between the parts; a
    # part may not take in what stood outside, nor leave out what it held.
    ('<p>see <a href="x">パッケージをアップロードする</a>.</p>',
     '<p><a href="x">アップロード做</a>see <a href="x">パッケージ</a>.</p>', None),
    ('<p><a href="x">ab cd</a>を見る。</p>', '<p>看<a href="x">ab</a> <a href="x">cd</a>。</p>', None),
    ('<p>see <a href="x">パッケージをアップロードする</a>.</p>',
     '<p><a href="x">アップロード做see パッケージ</a>.</p>', "'ees'"),
    ('<p><a href="x">ab cd</a>を見る。</p>', '<p><a href="x">ab</a>看 <a href="y">cd</a>。</p>',
     'sentence'),
    ('<p>我是<em>学生</em>。</p>', '<p>我是<em>學生</em>。</p>', None),
    ('<p title="Debian 手册">手册</p>', '<p title="Debian 手冊">手冊</p>', None),
    ('<p title="The  manual">x</p>', '<p title="The manual">x</p>', None),
    ('<p>a <b>bold</b> &amp; <i>it</i></p>', '<p>a bold &#38; it</p>', None),
    ('<p>学生</a>你好</p>', '<p>學生</a>你好</p>', None),
    ('<p>One<br>two<p>three', '<p>One<br>two<p>three', None),
    ('<p><span>&nbsp;</span>学生。</p>', '<p><span>&nbsp;</span>學生。</p>', None),
]


class CompareTest(unittest.TestCase):

    def test_cases(self):
        for source, output, reason in CASES:
            with self.subTest(source=source, output=output):
                problem = sweep.compare(page(source), page(output))
                if reason is None:
                    self.assertIsNone(problem)
                else:
                    self.assertIsNotNone(problem)
                    self.assertIn(reason, problem)

    def test_an_unchanged_page_passes(self):
        for source, _, _ in CASES:
            with self.subTest(source=source):
                self.assertIsNone(sweep.compare(page(source), page(source)))


class EngineChoiceTest(unittest.TestCase):

    def test_engines_by_page_language(self):
        japanese = 'Japanese to ChineseT'
        cases = [
            # (path, body, engines)
            ('/doc/en/index.html', '<p>Hello.</p>', [japanese]),
            ('/doc/a.ja.html', '<p>学生です。</p>', [japanese]),
            ('/doc/a.zh-cn.html', '<p>学生。</p>', [japanese, 'ChineseS to Japanese']),
            ('/doc/a.zh-tw.html', '<p>學生。</p>', [japanese, 'ChineseT to Japanese']),
            ('/doc/zh_TW/a.html', '<p>學生。</p>', [japanese, 'ChineseT to Japanese']),
            ('/doc/a.html', '<div lang="zh-TW"><p>學生。</p></div>',
             [japanese, 'ChineseT to Japanese']),
            ('/doc/a.html', '<div lang="ja"><p>学生。</p></div>', [japanese]),
            # Without a name, by the text: kana is Japanese, Han alone Chinese.
            ('/doc/a.html', '<p>学生です。</p>', [japanese]),
            ('/doc/a.html', '<p>学生。</p>', [japanese, 'ChineseS to Japanese']),
        ]
        for path, body, engines in cases:
            with self.subTest(path=path, body=body):
                language = sweep.page_language(page(body), path)
                self.assertEqual(sweep.engines_for(language), engines)


if __name__ == '__main__':
    unittest.main()
