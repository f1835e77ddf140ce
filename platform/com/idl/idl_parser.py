"""Parser for the IDL subset the suite declares its interfaces in.

Understood: `import "x.idl";` (types of another file) and `import "x.h";`
(a header to include), `cpp_quote("...")`, `const T NAME = value;`,
`typedef [attrs] struct [tag] {...} Name;`, `typedef enum [tag] {...} Name;`,
`typedef Type Name;` (an alias of a number type), `typedef [user_marshal] Name;`
(a struct whose C++ declaration and record functions are hand-written),
`[attrs] interface Name : Base { [attrs] HRESULT Member([attrs] type name, ...); };`,
forward `interface Name;`, and `[attrs] library Name { ... coclass ... };`.
Attributes are kept as (name, raw argument text) pairs. Errors raise
IdlError with file and line.
"""

import os
import re


class IdlError(Exception):
    pass


_TOKEN = re.compile(r'''
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<pre>\#[^\n]*)
  | (?P<string>"(?:[^"\\]|\\.)*")
  | (?P<uuid>[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})
  | (?P<number>-?(?:0[xX][0-9A-Fa-f]+|\d+(?:\.\d+)?)[uUlL]*)
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[\[\](){};,:*=<>.&|+-])
''', re.VERBOSE | re.DOTALL)


class Token:
    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line

    def __repr__(self):
        return f'{self.kind}:{self.text}'


def tokenize(text, path):
    tokens, pos, line = [], 0, 1
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m:
            raise IdlError(f'{path}:{line}: unexpected character {text[pos]!r}')
        kind = m.lastgroup
        if kind not in ('ws', 'comment', 'pre'):
            tokens.append(Token(kind, m.group(), line))
        line += m.group().count('\n')
        pos = m.end()
    tokens.append(Token('eof', '', line))
    return tokens


class Attr:
    def __init__(self, name, args):
        self.name, self.args = name, args


def attr(attrs, name):
    for a in attrs:
        if a.name == name:
            return a
    return None


def has(attrs, name):
    return attr(attrs, name) is not None


class Param:
    def __init__(self, attrs, type_tokens, name, line):
        self.attrs, self.name, self.line = attrs, name, line
        self.const = 'const' in type_tokens
        words = [t for t in type_tokens if t != 'const']
        self.pointers = words.count('*')
        words = [t for t in words if t != '*']
        self.safearray_of = None
        if words and words[0] == 'SAFEARRAY' and len(words) > 1:
            self.safearray_of = ' '.join(words[1:])
            self.base = 'SAFEARRAY'
        else:
            self.base = ' '.join(words)


class Method:
    def __init__(self, attrs, ret, name, params, line):
        self.attrs, self.ret, self.name, self.params, self.line = attrs, ret, name, params, line


class Interface:
    def __init__(self, name, base, attrs, methods, path, line):
        self.name, self.base, self.attrs, self.methods = name, base, attrs, methods
        self.path, self.line = path, line


class Struct:
    """A typedef struct; `fields` is None for a hand-marshalled one."""

    def __init__(self, name, fields, line):
        self.name, self.fields, self.line = name, fields, line


class Enum:
    def __init__(self, name, items):
        self.name, self.items = name, items


class Coclass:
    def __init__(self, name, attrs, interfaces):
        self.name, self.attrs, self.interfaces = name, attrs, interfaces


class Library:
    def __init__(self, name, attrs, coclasses, interfaces):
        self.name, self.attrs, self.coclasses, self.interfaces = name, attrs, coclasses, interfaces


class IdlFile:
    """One parsed file: its items in order, plus what it imports."""

    def __init__(self, path):
        self.path = path
        self.items = []  # ('quote', text) ('include', header) ('import', IdlFile) ('const', ...) ...
        self.interfaces = {}
        self.forward = set()
        self.structs = {}
        self.enums = {}
        self.aliases = {}
        self.library = None


class Parser:
    def __init__(self, path, search_dirs, cache):
        self.path = path
        self.search_dirs = search_dirs
        self.cache = cache
        with open(path, encoding='utf-8') as f:
            self.tokens = tokenize(f.read(), path)
        self.pos = 0
        self.file = IdlFile(path)

    # --- token helpers ---
    def peek(self, k=0):
        return self.tokens[min(self.pos + k, len(self.tokens) - 1)]

    def next(self):
        t = self.tokens[self.pos]
        self.pos += 1
        return t

    def error(self, message, token=None):
        token = token or self.peek()
        raise IdlError(f'{self.path}:{token.line}: {message}')

    def expect(self, text):
        t = self.next()
        if t.text != text:
            self.error(f'expected {text!r}, found {t.text!r}', t)
        return t

    def accept(self, text):
        if self.peek().text == text:
            self.pos += 1
            return True
        return False

    def ident(self):
        t = self.next()
        if t.kind != 'ident':
            self.error(f'expected a name, found {t.text!r}', t)
        return t.text

    def string(self):
        t = self.next()
        if t.kind != 'string':
            self.error(f'expected a string, found {t.text!r}', t)
        return t.text[1:-1].encode().decode('unicode_escape')

    # --- grammar ---
    def parse(self):
        while self.peek().kind != 'eof':
            self.item(self.file.items, top=True)
        return self.file

    def attributes(self):
        attrs = []
        if not self.accept('['):
            return attrs
        while True:
            name = self.ident()
            args = None
            if self.accept('('):
                depth, parts = 1, []
                while True:
                    t = self.next()
                    if t.kind == 'eof':
                        self.error('unterminated attribute')
                    if t.text == '(':
                        depth += 1
                    elif t.text == ')':
                        depth -= 1
                        if depth == 0:
                            break
                    parts.append(t.text)
                args = ' '.join(parts)
            attrs.append(Attr(name, args))
            if self.accept(']'):
                return attrs
            self.expect(',')

    def item(self, items, top):
        t = self.peek()
        if t.text == 'import':
            self.next()
            while True:
                self.import_file(self.string(), items, t)
                if not self.accept(','):
                    break
            self.expect(';')
            return
        if t.text == 'importlib':
            self.next()
            self.expect('(')
            self.string()
            self.expect(')')
            self.expect(';')
            return
        if t.text == 'cpp_quote':
            self.next()
            self.expect('(')
            items.append(('quote', self.string()))
            self.expect(')')
            return
        if t.text == 'const':
            self.next()
            words = []
            while self.peek(1).text != '=':
                words.append(self.ident())
            name = self.ident()
            self.expect('=')
            value = []
            while self.peek().text != ';':
                value.append(self.next().text)
            self.expect(';')
            items.append(('const', ' '.join(words), name, ' '.join(value)))
            return
        if t.text == 'typedef':
            self.typedef(items)
            return
        attrs = self.attributes()
        t = self.peek()
        if t.text == 'interface':
            self.interface(attrs, items)
        elif t.text == 'library' and top:
            self.library(attrs, items)
        elif t.text == 'coclass' and not top:
            self.error('coclass handled by library')
        elif t.text == 'dispinterface':
            self.error('dispinterface is not supported; declare a dual interface')
        else:
            self.error(f'unexpected {t.text!r}')

    def import_file(self, name, items, token):
        if name.endswith('.h'):
            items.append(('include', name))
            return
        for d in [os.path.dirname(self.path)] + self.search_dirs:
            candidate = os.path.normpath(os.path.join(d, name))
            if os.path.exists(candidate):
                break
        else:
            self.error(f'cannot find imported {name!r}', token)
        if candidate not in self.cache:
            self.cache[candidate] = None  # guards against import cycles
            self.cache[candidate] = Parser(candidate, self.search_dirs, self.cache).parse()
        imported = self.cache[candidate]
        if imported is None:
            self.error(f'import cycle through {name!r}', token)
        items.append(('import', imported))

    def typedef(self, items):
        self.expect('typedef')
        attrs = self.attributes()
        kind = self.next()
        if has(attrs, 'user_marshal'):
            # A struct declared and carried by hand-written code (an imported
            # header declares it and its pellam::records functions).
            if kind.kind != 'ident':
                self.error('expected the name of the hand-marshalled type', kind)
            self.expect(';')
            s = Struct(kind.text, None, kind.line)
            self.file.structs[kind.text] = s
            items.append(('struct', s))
            return
        if kind.text not in ('struct', 'enum'):
            if kind.kind != 'ident':
                self.error('only struct, enum and alias typedefs are supported', kind)
            words = [kind.text]
            while self.peek(1).text != ';':
                words.append(self.next().text)
            name = self.ident()
            self.expect(';')
            self.file.aliases[name] = ' '.join(words)
            items.append(('alias', name, ' '.join(words)))
            return
        if self.peek().kind == 'ident':
            self.next()  # tag
        self.expect('{')
        if kind.text == 'struct':
            fields = []
            while not self.accept('}'):
                line = self.peek().line
                words = []
                while self.peek(1).text != ';':
                    words.append(self.next().text)
                name = self.ident()
                self.expect(';')
                fields.append(Param([], words, name, line))
        else:
            entries, value = [], -1
            while not self.accept('}'):
                name = self.ident()
                if self.accept('='):
                    text = self.next().text
                    value = int(text.rstrip('uUlL'), 0)
                else:
                    value += 1
                entries.append((name, value))
                if not self.accept(','):
                    self.expect('}')
                    break
        name = self.ident()
        while self.accept(','):
            self.accept('*')
            self.ident()
        self.expect(';')
        if kind.text == 'struct':
            s = Struct(name, fields, kind.line)
            self.file.structs[name] = s
            items.append(('struct', s))
        else:
            e = Enum(name, entries)
            self.file.enums[name] = e
            items.append(('enum', e))

    def interface(self, attrs, items):
        start = self.expect('interface')
        name = self.ident()
        if self.accept(';'):
            self.file.forward.add(name)
            items.append(('forward', name))
            return
        base = None
        if self.accept(':'):
            base = self.ident()
        self.expect('{')
        methods = []
        while not self.accept('}'):
            mattrs = self.attributes()
            line = self.peek().line
            ret = self.ident()
            mname = self.ident()
            self.expect('(')
            params = []
            if not self.accept(')'):
                if self.peek().text == 'void' and self.peek(1).text == ')':
                    self.next()
                    self.next()
                else:
                    while True:
                        params.append(self.param())
                        if self.accept(')'):
                            break
                        self.expect(',')
            self.expect(';')
            methods.append(Method(mattrs, ret, mname, params, line))
        self.accept(';')
        itf = Interface(name, base, attrs, methods, self.path, start.line)
        self.file.interfaces[name] = itf
        items.append(('interface', itf))

    def param(self):
        attrs = self.attributes()
        line = self.peek().line
        words = []
        while True:
            t = self.next()
            if t.text in (';', '{', '}'):
                self.error("expected ',' or ')' in the parameter list", t)
            if t.text == 'SAFEARRAY' and self.peek().text == '(':
                self.next()
                inner = []
                while not self.accept(')'):
                    inner.append(self.next().text)
                words.append('SAFEARRAY')
                words.extend(inner)
                continue
            words.append(t.text)
            if t.kind == 'ident' and self.peek().text in (',', ')') and len(words) > 1:
                break
            if t.kind == 'eof':
                self.error('unterminated parameter list')
        name = words.pop()
        return Param(attrs, words, name, line)

    def library(self, attrs, items):
        self.expect('library')
        name = self.ident()
        self.expect('{')
        coclasses, interfaces = [], []
        while not self.accept('}'):
            save = self.pos
            cattrs = self.attributes()
            if self.peek().text == 'coclass':
                self.next()
                cname = self.ident()
                self.expect('{')
                members = []
                while not self.accept('}'):
                    iattrs = self.attributes()
                    self.expect('interface')
                    members.append((self.ident(), iattrs))
                    self.expect(';')
                self.accept(';')
                coclasses.append(Coclass(cname, cattrs, members))
                continue
            if self.peek().text == 'interface' and self.peek(2).text == ';':
                self.next()
                interfaces.append(self.ident())
                self.expect(';')
                continue
            self.pos = save
            before = len(items)
            self.item(items, top=False)
            interfaces.extend(i[1].name for i in items[before:] if i[0] == 'interface')
        self.accept(';')
        self.file.library = Library(name, attrs, coclasses, interfaces)
        items.append(('library', self.file.library))


def parse(path, search_dirs):
    cache = {}
    return Parser(os.path.normpath(path), search_dirs, cache).parse()
