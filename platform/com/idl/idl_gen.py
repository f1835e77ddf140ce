#!/usr/bin/env python3
"""Generates C++ interfaces, descriptors, proxies and stubs from an IDL file.

    idl_gen.py --root <source root> --out <generated root> <file.idl>

writes <generated root>/<path of file.idl under root, without .idl>.h and
.cpp. The header declares each interface as an abstract struct with its
`kIid`, the structs and enums, the IID_/CLSID_/LIBID_ constants and
`pellam::Register<Stem>Idl()`; the source holds the descriptors, stubs,
proxies and record helpers. Interfaces carrying the `cpp_declared("h")`
attribute are declared by that hand-written header instead. An [in] void*
whose name begins with "reserved" (with or without size_is) is a reserved
argument: it is not sent and the object receives null. A size_is pointer
to structs, GUIDs or strings, and an SNB, travel as vectors of their
elements; an [in, unique] pointer to a number, GUID or struct may be null.
"""

import argparse
import os
import re
import sys

import idl_parser as P

# name -> (C++ type, VARTYPE, VARIANT member, to-slot format, from-slot format)
SCALARS = {}


def _scalar(names, ctype, vt, member, to='{}', frm='{}'):
    for n in names.split('|'):
        SCALARS[n] = (ctype, vt, member, to, frm)


_scalar('long|LONG|INT32', 'LONG', 'VT_I4', 'lVal')
_scalar('int|INT', 'INT', 'VT_INT', 'intVal')
_scalar('unsigned long|ULONG|UINT32', 'ULONG', 'VT_UI4', 'ulVal')
_scalar('DWORD', 'DWORD', 'VT_UI4', 'ulVal')
_scalar('LCID|OLE_COLOR', 'DWORD', 'VT_UI4', 'ulVal')
_scalar('unsigned int|UINT', 'UINT', 'VT_UINT', 'uintVal')
_scalar('short|SHORT', 'SHORT', 'VT_I2', 'iVal')
_scalar('unsigned short|USHORT|WORD|VARTYPE', 'USHORT', 'VT_UI2', 'uiVal')
_scalar('char|CHAR', 'CHAR', 'VT_I1', 'cVal')
_scalar('unsigned char|byte|BYTE|UCHAR', 'BYTE', 'VT_UI1', 'bVal')
_scalar('hyper|__int64|LONGLONG|INT64', 'LONGLONG', 'VT_I8', 'llVal')
_scalar('unsigned hyper|unsigned __int64|ULONGLONG|UINT64|DWORDLONG', 'ULONGLONG', 'VT_UI8', 'ullVal')
_scalar('float|FLOAT', 'FLOAT', 'VT_R4', 'fltVal')
_scalar('double|DOUBLE', 'DOUBLE', 'VT_R8', 'dblVal')
_scalar('VARIANT_BOOL', 'VARIANT_BOOL', 'VT_BOOL', 'boolVal')
_scalar('BOOL', 'BOOL', 'VT_I4', 'lVal')
_scalar('DATE', 'DATE', 'VT_DATE', 'date')
_scalar('CY|CURRENCY', 'CY', 'VT_CY', 'cyVal')
_scalar('DECIMAL', 'DECIMAL', 'VT_DECIMAL', 'decVal')
_scalar('HRESULT|SCODE', 'HRESULT', 'VT_ERROR', 'scode')
_scalar('LARGE_INTEGER', 'LARGE_INTEGER', 'VT_I8', 'llVal', '{}.QuadPart', 'LARGE_INTEGER{{.QuadPart = {}}}')
_scalar('ULARGE_INTEGER', 'ULARGE_INTEGER', 'VT_UI8', 'ullVal', '{}.QuadPart',
        'ULARGE_INTEGER{{.QuadPart = {}}}')
_scalar('FILETIME', 'FILETIME', 'VT_UI8', 'ullVal',
        '(ULONGLONG{{{0}.dwHighDateTime}} << 32 | {0}.dwLowDateTime)',
        'FILETIME{{static_cast<DWORD>({0}), static_cast<DWORD>({0} >> 32)}}')

WIDE_STRINGS = {'LPOLESTR', 'LPWSTR', 'LPCOLESTR', 'LPCWSTR'}
WIDE_CHARS = {'OLECHAR', 'WCHAR', 'wchar_t'}
GUIDS = {'GUID', 'IID', 'CLSID', 'FMTID'}
REF_GUIDS = {'REFIID': 'REFIID', 'REFGUID': 'REFGUID', 'REFCLSID': 'REFCLSID', 'REFFMTID': 'REFFMTID'}
DISPATCH_ONLY_KINDS = {'kScalar', 'kBstr', 'kVariant', 'kInterface', 'kSafeArray'}


class GenError(Exception):
    pass


class KnownInterface:
    def __init__(self, name, base, slots, dispatch, decl=None):
        self.name, self.base, self.slots, self.dispatch, self.decl = name, base, slots, dispatch, decl


def camel(stem):
    return ''.join(p[:1].upper() + p[1:] for p in re.split(r'[^A-Za-z0-9]+', stem) if p)


def unquote(text):
    return text.strip().strip('"')


def guid_literal(text):
    return f'pellam::MakeGuid("{unquote(text)}")'


class Generator:
    def __init__(self, idl, root):
        self.idl = idl
        self.root = root
        self.known = {
            'IUnknown': KnownInterface('IUnknown', None, 3, False),
            'IDispatch': KnownInterface('IDispatch', 'IUnknown', 7, True),
        }
        self.structs = {}
        self.enums = {}
        self.aliases = {}
        self.seen = set()
        self.learn(idl)

    # --- what the file and its imports declare ---
    def learn(self, f):
        if f.path in self.seen:
            return
        self.seen.add(f.path)
        for item in f.items:
            if item[0] == 'import':
                self.learn(item[1])
            elif item[0] == 'struct':
                self.structs[item[1].name] = item[1]
            elif item[0] == 'enum':
                self.enums[item[1].name] = item[1]
            elif item[0] == 'alias':
                if item[2] not in SCALARS:
                    raise GenError(f'{f.path}: {item[1]}: only number types can be aliased')
                self.aliases[item[1]] = item[2]
            elif item[0] == 'forward':
                self.known.setdefault(item[1], KnownInterface(item[1], 'IUnknown', None, False))
            elif item[0] == 'interface':
                itf = item[1]
                base = self.known.get(itf.base)
                if not base or base.slots is None:
                    raise GenError(f'{itf.path}:{itf.line}: unknown base interface {itf.base!r}')
                self.known[itf.name] = KnownInterface(
                    itf.name, itf.base, base.slots + len(itf.methods), base.dispatch, itf)

    def error(self, where, message):
        raise GenError(f'{self.idl.path}:{where.line}: {message}')

    # --- parameter model ---
    def classify(self, p, where, in_record=False):
        """Returns a dict describing how parameter/field `p` is carried."""
        a = p.attrs
        d = {'name': p.name, 'in': P.has(a, 'in') or not P.has(a, 'out'), 'out': P.has(a, 'out'),
             'retval': P.has(a, 'retval'), 'optional': P.has(a, 'optional'),
             'size_is': None, 'length_is': None, 'iid_is': None, 'iid': None, 'record': None,
             'ptr': p.pointers, 'const': p.const, 'base': p.base}
        if in_record:
            d['in'], d['out'] = True, False
        for key in ('size_is', 'length_is', 'iid_is'):
            at = P.attr(a, key)
            if at:
                d[key] = at.args.replace(' ', '').lstrip('*')
        value_ptr = 1 if d['out'] else 0  # pointer levels of an out parameter's value
        b = p.base
        sb = self.aliases.get(b, b)
        unique = P.has(a, 'unique') and d['in'] and not d['out']
        if p.safearray_of is not None:
            inner = self.scalar_or_named_vt(p.safearray_of, where)
            d.update(kind='kSafeArray', vt=f'VT_ARRAY | {inner}', ctype='SAFEARRAY*')
            levels = p.pointers
        elif b in ('SAFEARRAY', 'LPSAFEARRAY'):
            d.update(kind='kSafeArray', vt='VT_SAFEARRAY', ctype='SAFEARRAY*')
            levels = p.pointers - (1 if b == 'SAFEARRAY' else 0)
            d['ptr'] = p.pointers
            return self.check_levels(d, levels, value_ptr, where)
        elif b == 'void' and p.pointers == 1 and d['in'] and not d['out'] and \
                p.name.lower().startswith('reserved'):
            d.update(kind='kReserved', vt='VT_EMPTY', ctype='void*', size_is=None)
            return d
        elif d['size_is'] is not None:
            elem = 'BYTE' if b == 'void' else sb
            if p.pointers != 1:
                self.error(where, f'{p.name}: size_is needs a pointer to its elements')
            if elem in SCALARS:
                d.update(kind='kBuffer', vt=f'VT_ARRAY | {SCALARS[elem][1]}', elem=elem,
                         ctype=('const ' if p.const else '') + ('void' if b == 'void' else SCALARS[elem][0]) + '*')
                return d
            if d['in'] and d['out']:
                self.error(where, f'{p.name}: in-out arrays are not supported')
            d.update(kind='kVector', vt='VT_ARRAY | VT_VARIANT', element=self.element_of(b, p, where),
                     unique=unique)
            return d
        elif b == 'SNB' and p.pointers == 0 and d['in'] and not d['out']:
            d.update(kind='kVector', vt='VT_ARRAY | VT_VARIANT', element=('kWideString', 'VT_BSTR', None, 'LPOLESTR'),
                     snb=True, unique=True)
            return d
        elif b == 'void' and p.pointers == 2 and d['iid_is'] is not None:
            d.update(kind='kIidIs', vt='VT_UNKNOWN', ctype='void**')
            return d
        elif sb in SCALARS:
            d.update(kind='kScalar', vt=SCALARS[sb][1], scalar=SCALARS[sb])
            levels = p.pointers
            if unique and levels == 1:
                d['by_pointer'] = True
                levels = 0
        elif b in self.enums:
            d.update(kind='kScalar', vt='VT_I4',
                     scalar=(b, 'VT_I4', 'lVal', 'static_cast<LONG>({})', f'static_cast<{b}>({{}})'))
            levels = p.pointers
        elif b == 'BSTR':
            d.update(kind='kBstr', vt='VT_BSTR')
            levels = p.pointers
        elif b in WIDE_STRINGS or (b in WIDE_CHARS and p.pointers >= 1):
            d.update(kind='kWideString', vt='VT_BSTR')
            levels = p.pointers - (1 if b in WIDE_CHARS else 0)
        elif b in ('VARIANT', 'VARIANTARG'):
            d.update(kind='kVariant', vt='VT_VARIANT')
            levels = p.pointers
            if d['in'] and not d['out'] and levels == 1:
                d['by_pointer'] = True
                levels = 0
        elif b in REF_GUIDS:
            d.update(kind='kGuid', vt='VT_CLSID')
            levels = p.pointers
        elif b in GUIDS:
            d.update(kind='kGuid', vt='VT_CLSID')
            levels = p.pointers
            if d['in'] and not d['out'] and levels == 1:
                d['by_pointer'] = True
                levels = 0
        elif b in self.known:
            k = self.known[b]
            d.update(kind='kInterface', vt='VT_DISPATCH' if k.dispatch else 'VT_UNKNOWN', iid=b,
                     dispatch=k.dispatch)
            levels = p.pointers - 1
        elif b in self.structs:
            d.update(kind='kRecord', vt='VT_RECORD', record=b)
            levels = p.pointers
            if d['in'] and not d['out'] and levels == 1:
                d['by_pointer'] = True
                levels = 0
        else:
            self.error(where, f'{p.name}: unsupported type {b!r}')
        if unique and d.get('by_pointer') and d['kind'] in ('kScalar', 'kGuid', 'kRecord'):
            d['unique'] = True
        return self.check_levels(d, levels, value_ptr, where)

    def element_of(self, b, p, where):
        """(kind, vt, record, C++ type) of an element of a vector parameter."""
        if b in self.structs:
            return ('kRecord', 'VT_RECORD', b, b)
        if b in GUIDS:
            return ('kGuid', 'VT_CLSID', None, 'GUID')
        if b in WIDE_STRINGS:
            return ('kWideString', 'VT_BSTR', None, 'LPOLESTR')
        self.error(where, f'{p.name}: size_is needs numbers, bytes, structs, GUIDs or strings')

    def check_levels(self, d, levels, value_ptr, where):
        if levels != value_ptr:
            self.error(where, f'{d["name"]}: {"an out" if d["out"] else "an in"} parameter of type '
                       f'{d["base"]} with {d["ptr"]} pointer(s) is not supported')
        return d

    def scalar_or_named_vt(self, name, where):
        if name in SCALARS:
            return SCALARS[name][1]
        table = {'BSTR': 'VT_BSTR', 'VARIANT': 'VT_VARIANT', 'IUnknown*': 'VT_UNKNOWN',
                 'IDispatch*': 'VT_DISPATCH', 'IUnknown *': 'VT_UNKNOWN', 'IDispatch *': 'VT_DISPATCH'}
        if name in table:
            return table[name]
        self.error(where, f'unsupported SAFEARRAY element {name!r}')

    # --- helpers for emission ---
    def cpp_param_type(self, p):
        b = p.base
        if p.safearray_of is not None:
            return 'SAFEARRAY*' + '*' * p.pointers
        if b in SCALARS and b not in ('long', 'int', 'unsigned long', 'unsigned int', 'short',
                                      'unsigned short', 'char', 'unsigned char', 'byte', 'hyper',
                                      'unsigned hyper', 'float', 'double', '__int64', 'unsigned __int64'):
            t = b
        elif b in SCALARS:
            t = SCALARS[b][0]
        elif b == 'wchar_t':
            t = 'OLECHAR'
        else:
            t = b
        return ('const ' if p.const else '') + t + '*' * p.pointers

    def method_name(self, m):
        for kind in ('propget', 'propput', 'propputref'):
            if P.has(m.attrs, kind):
                return {'propget': 'get_', 'propput': 'put_', 'propputref': 'putref_'}[kind] + m.name
        return m.name

    def invoke_kind(self, m):
        for kind, value in (('propget', 'kPropGet'), ('propput', 'kPropPut'), ('propputref', 'kPropPutRef')):
            if P.has(m.attrs, kind):
                return value
        return 'kMethod'

    def chain(self, name):
        """Interfaces from `name` down to (excluding) IDispatch/IUnknown, base first."""
        out = []
        while name not in ('IUnknown', 'IDispatch'):
            k = self.known[name]
            if k.decl is None:
                raise GenError(f'{name} is only forward-declared')
            out.append(k.decl)
            name = k.base
        return list(reversed(out))

    def params_of(self, itf, m):
        ps = [self.classify(p, m) for p in m.params]
        names = [p['name'] for p in ps]
        for p in ps:
            for key in ('size_is', 'length_is', 'iid_is'):
                if p[key] is not None:
                    if p[key] not in names:
                        self.error(m, f'{p["name"]}: {key} names no parameter')
                    p[key + '_index'] = names.index(p[key])
        if m.ret != 'HRESULT':
            self.error(m, f'{itf.name}::{m.name} must return HRESULT')
        return ps

    # --- output ---
    def run(self, header_path):
        f = self.idl
        h, c = [], []
        stem = os.path.splitext(os.path.basename(f.path))[0]
        self.stem = camel(stem)
        h.append(f'// Generated from {os.path.relpath(f.path, self.root)} by idl_gen.py; do not edit.')
        h.append('#pragma once\n')
        h.append('#include <span>\n')
        h.append('#include "platform/com/call_frame.h"')
        h.append('#include "platform/com/com_channel.h"')
        h.append('#include "platform/com/dispatch.h"')
        h.append('#include "platform/com/interface_descriptor.h"')
        h.append('#include "platform/com/unknown.h"')
        for item in f.items:
            if item[0] == 'include':
                h.append(f'#include "{item[1]}"')
            elif item[0] == 'import':
                rel = os.path.relpath(os.path.splitext(item[1].path)[0] + '.h', self.root)
                h.append(f'#include "{rel}"')
        declared_in = []
        for itf in self.all_interfaces():
            decl = P.attr(itf.attrs, 'cpp_declared')
            if decl and unquote(decl.args) not in declared_in:
                declared_in.append(unquote(decl.args))
        h.extend(f'#include "{header}"' for header in declared_in)
        h.append('')
        c.append(f'// Generated from {os.path.relpath(f.path, self.root)} by idl_gen.py; do not edit.')
        c.append(f'#include "{header_path}"\n')
        c.append('#include <algorithm>')
        c.append('#include <memory>')
        c.append('#include <vector>\n')
        c.append('#include "platform/com/co_task_mem.h"\n')
        self.descriptors = []
        for item in f.items:
            kind = item[0]
            if kind == 'quote':
                h.append(item[1])
            elif kind == 'const':
                h.append(f'inline constexpr {item[1]} {item[2]} = {item[3]};')
            elif kind == 'alias':
                h.append(f'using {item[1]} = {SCALARS[item[2]][0]};')
            elif kind == 'enum':
                e = item[1]
                h.append(f'enum {e.name} : LONG {{')
                for n, v in e.items:
                    h.append(f'  {n} = {v},')
                h.append('};\n')
            elif kind == 'struct':
                self.emit_struct(item[1], h, c)
            elif kind == 'forward':
                if item[1] not in f.interfaces:
                    h.append(f'struct {item[1]};')
            elif kind == 'interface':
                self.emit_interface(item[1], h, c)
            elif kind == 'library':
                self.emit_library(item[1], h, c)
        self.emit_registration(h, c)
        return '\n'.join(h) + '\n', '\n'.join(c) + '\n'

    def all_interfaces(self):
        return [item[1] for item in self.idl.items if item[0] == 'interface']

    # --- structs ---
    def emit_struct(self, s, h, c):
        if s.fields is None:
            return  # declared and carried by hand-written code
        fields = [self.classify(fp, fp, in_record=True) for fp in s.fields]
        for fd in fields:
            if fd['kind'] not in ('kScalar', 'kBstr', 'kWideString', 'kGuid', 'kRecord'):
                self.error(s, f'{s.name}.{fd["name"]}: field type not supported in records')
        h.append(f'struct {s.name} {{')
        for fp in s.fields:
            h.append(f'  {self.cpp_param_type(fp)} {fp.name};')
        h.append('};')
        h.append('namespace pellam::records {')
        h.append(f'// Packs a copy of `value` into a record slot.')
        h.append(f'void Pack(const {s.name}& value, VARIANT& slot);')
        h.append(f'// Moves a record slot into `value` (strings become the caller\'s).')
        h.append(f'void Unpack(VARIANT& slot, {s.name}* value);')
        h.append(f'// Frees the strings `value` owns.')
        h.append(f'void Release({s.name}* value);')
        h.append('}  // namespace pellam::records')
        h.append(f'template <>\nconst pellam::RecordDescriptor& pellam::RecordDescriptorOf<{s.name}>();\n')
        c.append('namespace {')
        c.append(f'const pellam::FieldDescriptor k{s.name}Fields[] = {{')
        for fd in fields:
            rec = f'&pellam::RecordDescriptorOf<{fd["record"]}>()' if fd['record'] else 'nullptr'
            c.append(f'    {{"{fd["name"]}", pellam::ParamKind::{fd["kind"]}, {fd["vt"]}, {rec}}},')
        c.append('};')
        c.append('}  // namespace\n')
        c.append(f'template <>\nconst pellam::RecordDescriptor& pellam::RecordDescriptorOf<{s.name}>() {{')
        c.append(f'  static const RecordDescriptor descriptor{{"{s.name}", k{s.name}Fields}};')
        c.append('  return descriptor;\n}\n')
        c.append('namespace pellam::records {\n')
        c.append(f'void Pack(const {s.name}& value, VARIANT& slot) {{')
        c.append(f'  VARIANT* f = PrepareRecord(slot, {len(fields)});')
        for i, fd in enumerate(fields):
            v = f'value.{fd["name"]}'
            k = fd['kind']
            if k == 'kScalar':
                c.append(f'  f[{i}].{fd["scalar"][2]} = {fd["scalar"][3].format(v)};')
                c.append(f'  f[{i}].vt = {fd["vt"]};')
            elif k == 'kBstr':
                c.append(f'  PutBstr(f[{i}], {v});')
            elif k == 'kWideString':
                c.append(f'  PutWideString(f[{i}], {v});')
            elif k == 'kGuid':
                c.append(f'  PutGuid(f[{i}], {v});')
            else:
                c.append(f'  Pack({v}, f[{i}]);')
        c.append('}\n')
        c.append(f'void Unpack(VARIANT& slot, {s.name}* value) {{')
        c.append('  VARIANT* f = RecordFields(slot);')
        for i, fd in enumerate(fields):
            v = f'value->{fd["name"]}'
            k = fd['kind']
            if k == 'kScalar':
                member, frm = fd['scalar'][2], fd['scalar'][4]
                c.append(f'  {v} = {frm.format(f"f[{i}].{member}")};')
            elif k == 'kBstr':
                c.append(f'  {v} = TakeBstrOut(f[{i}]);')
            elif k == 'kWideString':
                c.append(f'  {v} = TakeTaskStringOut(f[{i}]);')
            elif k == 'kGuid':
                c.append(f'  {v} = GuidOut(f[{i}]);')
            else:
                c.append(f'  Unpack(f[{i}], &{v});')
        c.append('}\n')
        c.append(f'void Release({s.name}* value) {{')
        for fd in fields:
            v = f'value->{fd["name"]}'
            k = fd['kind']
            if k == 'kBstr':
                c.append(f'  SysFreeString({v});\n  {v} = nullptr;')
            elif k == 'kWideString':
                c.append(f'  CoTaskMemFree({v});\n  {v} = nullptr;')
            elif k == 'kRecord':
                c.append(f'  Release(&{v});')
        if not any(fd['kind'] in ('kBstr', 'kWideString', 'kRecord') for fd in fields):
            c.append('  (void)value;')
        c.append('}\n')
        c.append('}  // namespace pellam::records\n')

    # --- interfaces ---
    def emit_interface(self, itf, h, c):
        uuid = P.attr(itf.attrs, 'uuid')
        if not uuid:
            self.error(itf, f'{itf.name} has no uuid')
        declared = P.has(itf.attrs, 'cpp_declared')
        base = self.known[itf.base]
        if not declared:
            h.append(f'struct {itf.name} : {itf.base} {{')
            h.append(f'  static constexpr IID kIid = {guid_literal(uuid.args)};')
            h.append(f'  using BaseInterface = {itf.base};\n')
            for m in itf.methods:
                ps = ', '.join(f'{self.cpp_param_type(p)} {p.name}' for p in m.params)
                h.append(f'  virtual HRESULT {self.method_name(m)}({ps}) = 0;')
            h.append('\n protected:')
            h.append(f'  ~{itf.name}() = default;')
            h.append('};')
            h.append(f'inline constexpr IID IID_{itf.name} = {itf.name}::kIid;')
        h.append(f'template <>\nconst pellam::InterfaceDescriptor& pellam::DescriptorOf<{itf.name}>();\n')
        self.descriptors.append(itf.name)

        n = itf.name
        dual = P.has(itf.attrs, 'dual')
        c.append('namespace {\n')
        slot = base.slots
        member_rows = []
        for index, m in enumerate(itf.methods):
            ps = self.params_of(itf, m)
            m.model = ps
            if dual:
                for p in ps:
                    if p['kind'] not in DISPATCH_ONLY_KINDS:
                        self.error(m, f'{n}::{m.name}: {p["name"]} is not an automation type')
            idattr = P.attr(m.attrs, 'id')
            dispid = idattr.args.replace(' ', '') if idattr else hex(0x60020000 + index)
            params_name = f'k{n}_{m.name}_{self.invoke_kind(m)}_Params'
            if ps:
                for i, p in enumerate(ps):
                    if p['kind'] == 'kVector':
                        ekind, evt, erec, _ = p['element']
                        erec = f'&pellam::RecordDescriptorOf<{erec}>()' if erec else 'nullptr'
                        c.append(f'const pellam::FieldDescriptor {params_name}{i}Element{{'
                                 f'"{p["name"]}", pellam::ParamKind::{ekind}, {evt}, {erec}}};')
                c.append(f'const pellam::ParamDescriptor {params_name}[] = {{')
                for i, p in enumerate(ps):
                    flags = ' | '.join(f for f, on in (('pellam::kParamIn', p['in']),
                                                        ('pellam::kParamOut', p['out']),
                                                        ('pellam::kParamRetval', p['retval']),
                                                        ('pellam::kParamOptional', p['optional']),
                                                        ('pellam::kParamUnique', p.get('unique'))) if on)
                    iid = f'&{p["iid"]}::kIid' if p['iid'] else 'nullptr'
                    rec = f'&pellam::RecordDescriptorOf<{p["record"]}>()' if p['record'] else 'nullptr'
                    element = f', &{params_name}{i}Element' if p['kind'] == 'kVector' else ''
                    c.append(f'    {{"{p["name"]}", pellam::ParamKind::{p["kind"]}, {p["vt"]}, {flags}, {iid}, '
                             f'{p.get("size_is_index", -1)}, {p.get("length_is_index", -1)}, '
                             f'{p.get("iid_is_index", -1)}, {rec}{element}}},')
                c.append('};')
            stub = f'{n}_{self.method_name(m)}_Stub'
            self.emit_stub(itf, m, ps, stub, c)
            member_rows.append(f'    {{"{m.name}", {slot}, {dispid}, pellam::InvokeKind::{self.invoke_kind(m)}, '
                               f'{params_name if ps else "{}"}, &{stub}}},')
            slot += 1
        if member_rows:
            c.append(f'const pellam::MemberDescriptor k{n}Members[] = {{')
            c.extend(member_rows)
            c.append('};\n')
        self.emit_proxy(itf, c)
        c.append('}  // namespace\n')
        c.append(f'template <>\nconst pellam::InterfaceDescriptor& pellam::DescriptorOf<{n}>() {{')
        members = f'k{n}Members' if member_rows else '{}'
        c.append(f'  static const InterfaceDescriptor descriptor{{{n}::kIid, "{n}", {str(dual).lower()}, '
                 f'&DescriptorOf<{itf.base}>(), {members}, &MakeProxy<{n}Proxy>}};')
        c.append('  return descriptor;\n}\n')

    def emit_stub(self, itf, m, ps, stub, c):
        c.append(f'HRESULT {stub}(IUnknown* object, pellam::CallFrame&{" f" if ps else ""}) {{')
        c.append(f'  auto* self = static_cast<{itf.name}*>(object);')
        args, before, after_plain, after_alloc = [], [], [], []
        for i, p in enumerate(ps):
            s = f'f.Slot({i})'
            a = f'a{i}'
            k = p['kind']
            inout = p['in'] and p['out']
            out = p['out']
            wanted = f'pellam::Wanted({s})'
            if k == 'kScalar':
                ctype, vt, member, to, frm = p['scalar']
                if not out and p.get('unique'):
                    before.append(f'  {ctype} {a} = {frm.format(f"{s}.{member}")};')
                    args.append(f'{s}.vt == VT_NULL ? nullptr : &{a}')
                    continue
                if not out:
                    args.append(frm.format(f'{s}.{member}'))
                    continue
                init = frm.format(f'{s}.{member}') if inout else '{}'
                before.append(f'  {ctype} {a} = {init};')
                args.append(f'&{a}' if inout else f'{wanted} ? &{a} : nullptr')
                after_plain.append(f'  if ({wanted}) {{\n    {s}.{member} = {to.format(a)};\n    {s}.vt = {vt};\n  }}')
            elif k == 'kBstr':
                if not out:
                    args.append(f'{s}.bstrVal')
                    continue
                before.append(f'  BSTR {a} = {"pellam::TakeBstrOut(" + s + ")" if inout else "nullptr"};')
                args.append(f'&{a}' if inout else f'{wanted} ? &{a} : nullptr')
                after_plain.append(f'  pellam::TakeBstr({s}, {a});' if inout else
                                   f'  if ({wanted}) pellam::TakeBstr({s}, {a});')
            elif k == 'kWideString':
                if not out:
                    args.append(f'pellam::WideStringIn({s})')
                    continue
                if inout:
                    self.error(m, f'{p["name"]}: in-out strings are not supported')
                before.append(f'  OLECHAR* {a} = nullptr;')
                args.append(f'{wanted} ? &{a} : nullptr')
                after_alloc.append(f'  if ({wanted}) pellam::TakeTaskString({s}, {a});')
            elif k == 'kVariant':
                if not out:
                    args.append(f'&{s}' if p.get('by_pointer') else s)
                    continue
                before.append(f'  VARIANT {a};')
                before.append(f'  VariantInit(&{a});')
                if inout:
                    before.append(f'  pellam::TakeVariantOut({s}, &{a});')
                args.append(f'&{a}' if inout else f'{wanted} ? &{a} : nullptr')
                after_plain.append(f'  pellam::TakeVariant({s}, &{a});')
            elif k == 'kInterface':
                t = p['iid']
                if not out:
                    args.append(f'pellam::InterfaceIn<{t}>({s})')
                    continue
                before.append(f'  {t}* {a} = {"pellam::TakeInterfaceOut<" + t + ">(" + s + ")" if inout else "nullptr"};')
                args.append(f'&{a}' if inout else f'{wanted} ? &{a} : nullptr')
                after_plain.append(f'  pellam::TakeInterface({s}, {a});' if inout else
                                   f'  if ({wanted}) pellam::TakeInterface({s}, {a});')
            elif k == 'kReserved':
                args.append('nullptr')
            elif k == 'kIidIs':
                before.append(f'  void* {a} = nullptr;')
                args.append(f'{wanted} ? &{a} : nullptr')
                after_plain.append(f'  if ({wanted}) pellam::TakeInterface({s}, static_cast<IUnknown*>({a}));')
            elif k == 'kGuid':
                if not out and p.get('unique'):
                    args.append(f'{s}.vt == VT_NULL ? nullptr : &pellam::GuidIn({s})')
                    continue
                if not out:
                    args.append(f'&pellam::GuidIn({s})' if p.get('by_pointer') else f'pellam::GuidIn({s})')
                    continue
                before.append(f'  GUID {a} = {"pellam::GuidOut(" + s + ")" if inout else "GUID_NULL"};')
                args.append(f'&{a}' if inout else f'{wanted} ? &{a} : nullptr')
                after_alloc.append(f'  if ({wanted}) pellam::PutGuid({s}, {a});')
            elif k == 'kBuffer':
                ctype = p['ctype']
                if not out:
                    args.append(f'static_cast<{ctype}>(pellam::BufferIn({s}))')
                    continue
                if inout:
                    self.error(m, f'{p["name"]}: in-out buffers are not supported')
                elem_vt = SCALARS[p['elem']][1]
                before.append(f'  void* {a} = pellam::PrepareOutBuffer({s}, {elem_vt}, f.CountAt({p["size_is_index"]}));')
                args.append(f'static_cast<{ctype}>({a})')
                if p['length_is'] is not None:
                    li = p['length_is_index']
                    lp = ps[li]
                    if lp['kind'] != 'kScalar' or not lp['out']:
                        self.error(m, f'{p["name"]}: length_is must name a number out parameter')
                    after_alloc.insert(0, f'  pellam::TrimOutBuffer({s}, pellam::Wanted(f.Slot({li})) ? '
                                          f'static_cast<ULONG>(a{li}) : f.CountAt({p["size_is_index"]}));')
            elif k == 'kSafeArray':
                if not out:
                    args.append(f'pellam::SafeArrayIn({s})')
                    continue
                before.append(f'  SAFEARRAY* {a} = {"pellam::TakeSafeArrayOut(" + s + ")" if inout else "nullptr"};')
                args.append(f'&{a}' if inout else f'{wanted} ? &{a} : nullptr')
                after_plain.append(f'  pellam::TakeSafeArray({s}, {p["vt"]}, {a});' if inout else
                                   f'  if ({wanted}) pellam::TakeSafeArray({s}, {p["vt"]}, {a});')
            elif k == 'kRecord':
                r = p['record']
                before.append(f'  {r} {a}{{}};')
                before.append(f'  std::unique_ptr<{r}, void (*)({r}*)> {a}_owner(&{a}, &pellam::records::Release);')
                if p.get('unique'):
                    before.append(f'  if ({s}.vt != VT_NULL) pellam::records::Unpack({s}, &{a});')
                    args.append(f'{s}.vt == VT_NULL ? nullptr : &{a}')
                    continue
                if p['in']:
                    before.append(f'  pellam::records::Unpack({s}, &{a});')
                if not out:
                    args.append(f'&{a}' if p.get('by_pointer') else a)
                    continue
                args.append(f'&{a}' if inout else f'{wanted} ? &{a} : nullptr')
                after_alloc.append(f'  if ({wanted}) pellam::records::Pack({a}, {s});')
            elif k == 'kVector':
                self.emit_stub_vector(p, ps, i, before, args, after_alloc)
        c.extend(before)
        c.append(f'  HRESULT hr = self->{self.method_name(m)}({", ".join(args)});')
        c.extend(after_plain)
        c.extend(after_alloc)
        c.append('  return hr;')
        c.append('}\n')

    def emit_stub_vector(self, p, ps, i, before, args, after_alloc):
        s, a = f'f.Slot({i})', f'a{i}'
        ekind, _, erec, etype = p['element']
        before.append(f'  std::vector<{etype}> {a}(' +
                      (f'pellam::VectorLength({s}){" + 1" if p.get("snb") else ""});' if p['in']
                       else f'f.CountAt({p["size_is_index"]}));'))
        if ekind == 'kRecord':
            before.append(f'  std::unique_ptr<std::vector<{etype}>, void (*)(std::vector<{etype}>*)> {a}_owner('
                          f'&{a}, [](std::vector<{etype}>* v) {{ for (auto& e : *v) pellam::records::Release(&e); }});')
        elif ekind == 'kWideString' and p['out']:
            before.append(f'  std::unique_ptr<std::vector<{etype}>, void (*)(std::vector<{etype}>*)> {a}_owner('
                          f'&{a}, [](std::vector<{etype}>* v) {{ for (auto* e : *v) CoTaskMemFree(e); }});')
        if p['in']:
            unpack = {'kRecord': f'pellam::records::Unpack(e[k], &{a}[k])',
                      'kGuid': f'{a}[k] = pellam::GuidOut(e[k])',
                      'kWideString': f'{a}[k] = pellam::WideStringIn(e[k])'}[ekind]
            before.append(f'  if (VARIANT* e = pellam::VectorElements({s})) {{')
            before.append(f'    for (ULONG k = 0; k < pellam::VectorLength({s}); ++k) {unpack};')
            before.append('  }')
            args.append(f'{s}.vt == VT_NULL ? nullptr : {a}.data()' if p.get('unique') else f'{a}.data()')
            return
        wanted = f'pellam::Wanted({s})'
        args.append(f'{wanted} ? {a}.data() : nullptr')
        count = f'static_cast<ULONG>({a}.size())'
        if p['length_is'] is not None:
            li = p['length_is_index']
            if ps[li]['kind'] != 'kScalar' or not ps[li]['out']:
                raise GenError(f'{p["name"]}: length_is must name a number out parameter')
            count = (f'pellam::Wanted(f.Slot({li})) ? std::min({count}, static_cast<ULONG>(a{li})) : {count}')
        pack = {'kRecord': f'pellam::records::Pack({a}[k], e[k])',
                'kGuid': f'pellam::PutGuid(e[k], {a}[k])',
                'kWideString': f'pellam::PutWideString(e[k], {a}[k])'}[ekind]
        after_alloc.append(f'  if (SUCCEEDED(hr) && {wanted}) {{')
        after_alloc.append(f'    const ULONG n = {count};')
        after_alloc.append(f'    VARIANT* e = pellam::PrepareVector({s}, n);')
        after_alloc.append(f'    for (ULONG k = 0; k < n; ++k) {pack};')
        after_alloc.append('  }')

    def emit_proxy(self, itf, c):
        n = itf.name
        dispatch = self.known[n].dispatch
        base = 'DispatchProxyBase' if dispatch else 'ProxyBase'
        c.append(f'class {n}Proxy final : public pellam::{base}<{n}Proxy, {n}> {{')
        c.append(' public:')
        c.append(f'  using {base}::{base};\n')
        for owner in self.chain(n):
            for index, m in enumerate(owner.methods):
                if not hasattr(m, 'model'):
                    m.model = self.params_of(owner, m)
                self.emit_proxy_method(owner, index, m, c)
        c.append('};\n')

    def emit_proxy_method(self, owner, index, m, c):
        ps = m.model
        sig = ', '.join(f'{self.cpp_param_type(p)} {p.name}' for p in m.params)
        c.append(f'  HRESULT {self.method_name(m)}({sig}) override {{')
        # Out-only values are cleared first so that a failure hands back nothing.
        for p in ps:
            if p['out'] and not p['in']:
                c.append('    ' + self.clear_out(p))
        for p in ps:
            if p.get('by_pointer') and p['kind'] in ('kGuid', 'kRecord') and not p.get('unique'):
                c.append(f'    if (!{p["name"]}) return E_POINTER;')
            if p['kind'] == 'kVector' and not p.get('unique'):
                c.append(f'    if (!{p["name"]} && {ps[p["size_is_index"]]["name"]}) return E_POINTER;')
        c.append('    try {')
        c.append(f'      pellam::CallFrame f(descriptor(), pellam::DescriptorOf<{owner.name}>().members[{index}]);')
        for i, p in enumerate(ps):
            s = f'f.Slot({i})'
            v = p['name']
            k = p['kind']
            if p['out'] and not p['in']:
                c.append(f'      pellam::MarkOut({s}, {v});')
                continue
            deref = f'(*{v})' if p['out'] else v
            if p.get('unique') and k != 'kVector':
                c.append(f'      if (!{v}) {{')
                c.append(f'        {s}.vt = VT_NULL;')
                c.append('      } else {')
                self.emit_proxy_in(p, ps, s, v, f'(*{v})', c)
                c.append('      }')
            else:
                self.emit_proxy_in(p, ps, s, v, deref, c)
        c.append('      HRESULT hr = Send(f);')
        c.append('      if (FAILED(hr)) return hr;')
        self.emit_proxy_out(ps, c)
        c.append('      return hr;')
        c.append('    } catch (...) {')
        c.append('      return pellam::HresultFromCurrentException();')
        c.append('    }')
        c.append('  }')

    def emit_proxy_in(self, p, ps, s, v, deref, c):
        k = p['kind']
        if k == 'kScalar':
            ctype, vt, member, to, frm = p['scalar']
            c.append(f'      {s}.{member} = {to.format(deref)};')
            c.append(f'      {s}.vt = {vt};')
        elif k == 'kBstr':
            c.append(f'      pellam::PutBstr({s}, {deref});')
        elif k == 'kWideString':
            c.append(f'      pellam::PutWideString({s}, {deref});')
        elif k == 'kVariant':
            c.append(f'      pellam::PutVariant({s}, {v if (p["out"] or p.get("by_pointer")) else "&" + v});')
        elif k == 'kInterface':
            cast = 'IDispatch*' if p['dispatch'] else 'IUnknown*'
            c.append(f'      pellam::PutInterface({s}, static_cast<{cast}>({deref}));')
        elif k == 'kGuid':
            c.append(f'      pellam::PutGuid({s}, {"*" + v if p.get("by_pointer") else deref});')
        elif k == 'kBuffer':
            size = ps[p['size_is_index']]['name']
            c.append(f'      pellam::PutBuffer({s}, {SCALARS[p["elem"]][1]}, {v}, {size});')
        elif k == 'kSafeArray':
            c.append(f'      pellam::PutSafeArray({s}, {p["vt"]}, {deref});')
        elif k == 'kRecord':
            c.append(f'      pellam::records::Pack({"*" + v if p.get("by_pointer") else deref}, {s});')
        elif k == 'kReserved':
            c.append(f'      (void){v};  // reserved: never sent')
        elif k == 'kVector':
            pack = {'kRecord': f'pellam::records::Pack({v}[k], e[k])',
                    'kGuid': f'pellam::PutGuid(e[k], {v}[k])',
                    'kWideString': f'pellam::PutWideString(e[k], {v}[k])'}[p['element'][0]]
            c.append('      {')
            if p.get('snb'):
                count = 'n'
                c.append(f'        ULONG n = 0;')
                c.append(f'        while ({v} && {v}[n]) ++n;')
            else:
                count = ps[p['size_is_index']]['name']
            if p.get('unique'):
                c.append(f'        if (!{v}) {{')
                c.append(f'          {s}.vt = VT_NULL;')
                c.append('        } else {')
            else:
                c.append('        {')
            c.append(f'          VARIANT* e = pellam::PrepareVector({s}, {count});')
            c.append(f'          for (ULONG k = 0; k < {count}; ++k) {pack};')
            c.append('        }')
            c.append('      }')

    def emit_proxy_out(self, ps, c):
        for i, p in enumerate(ps):
            if not p['out']:
                continue
            s = f'f.Slot({i})'
            v = p['name']
            k = p['kind']
            inout = p['in']
            if k == 'kScalar':
                member, frm = p['scalar'][2], p['scalar'][4]
                c.append(f'      if ({v}) *{v} = {frm.format(f"{s}.{member}")};')
            elif k == 'kBstr':
                free = f'SysFreeString(*{v}); ' if inout else ''
                c.append(f'      if ({v}) {{ {free}*{v} = pellam::TakeBstrOut({s}); }}')
            elif k == 'kWideString':
                c.append(f'      if ({v}) *{v} = pellam::TakeTaskStringOut({s});')
            elif k == 'kVariant':
                free = f'VariantClear({v}); ' if inout else ''
                c.append(f'      if ({v}) {{ {free}pellam::TakeVariantOut({s}, {v}); }}')
            elif k == 'kInterface':
                free = f'if (*{v}) (*{v})->Release(); ' if inout else ''
                c.append(f'      if ({v}) {{ {free}*{v} = pellam::TakeInterfaceOut<{p["iid"]}>({s}); }}')
            elif k == 'kIidIs':
                c.append(f'      if ({v}) *{v} = pellam::TakeInterfaceOut<IUnknown>({s});')
            elif k == 'kGuid':
                c.append(f'      if ({v}) *{v} = pellam::GuidOut({s});')
            elif k == 'kBuffer':
                size = ps[p['size_is_index']]['name']
                c.append(f'      pellam::CopyBufferOut({s}, {v}, {size});')
            elif k == 'kSafeArray':
                free = f'SafeArrayDestroy(*{v}); ' if inout else ''
                c.append(f'      if ({v}) {{ {free}*{v} = pellam::TakeSafeArrayOut({s}); }}')
            elif k == 'kRecord':
                c.append(f'      if ({v}) pellam::records::Unpack({s}, {v});')
            elif k == 'kVector':
                unpack = {'kRecord': f'pellam::records::Unpack(e[k], &{v}[k])',
                          'kGuid': f'{v}[k] = pellam::GuidOut(e[k])',
                          'kWideString': f'{v}[k] = pellam::TakeTaskStringOut(e[k])'}[p['element'][0]]
                size = ps[p['size_is_index']]['name']
                c.append(f'      if (VARIANT* e = {v} ? pellam::VectorElements({s}) : nullptr) {{')
                c.append(f'        const ULONG n = std::min<ULONG>({size}, pellam::VectorLength({s}));')
                c.append(f'        for (ULONG k = 0; k < n; ++k) {unpack};')
                c.append('      }')

    def clear_out(self, p):
        v = p['name']
        k = p['kind']
        if k == 'kVariant':
            return f'if ({v}) VariantInit({v});'
        if k == 'kBuffer':
            return '// the buffer is filled only on success'
        if k == 'kScalar':
            return f'if ({v}) *{v} = {{}};'
        if k == 'kGuid':
            return f'if ({v}) *{v} = GUID_NULL;'
        if k == 'kRecord':
            return f'if ({v}) *{v} = {{}};'
        if k == 'kVector':
            return f'if ({v}) std::fill_n({v}, {p["size_is"]}, {p["element"][3]}{{}});'
        return f'if ({v}) *{v} = nullptr;'

    # --- library ---
    def emit_library(self, lib, h, c):
        uuid = P.attr(lib.attrs, 'uuid')
        if not uuid:
            raise GenError(f'library {lib.name} has no uuid')
        version = P.attr(lib.attrs, 'version')
        major, minor = (version.args.replace(' ', '').split('.') + ['0'])[:2] if version else ('1', '0')
        helpstring = P.attr(lib.attrs, 'helpstring')
        help_text = unquote(helpstring.args) if helpstring else ''
        h.append(f'inline constexpr GUID LIBID_{lib.name} = {guid_literal(uuid.args)};')
        for co in lib.coclasses:
            cu = P.attr(co.attrs, 'uuid')
            if not cu:
                raise GenError(f'coclass {co.name} has no uuid')
            h.append(f'inline constexpr CLSID CLSID_{co.name} = {guid_literal(cu.args)};')
        h.append('namespace pellam {')
        h.append(f'const TypeLibraryDescriptor& {lib.name}Descriptor();')
        h.append('}  // namespace pellam\n')
        c.append('namespace {')
        for co in lib.coclasses:
            rows = []
            for name, attrs in co.interfaces:
                if name not in self.known:
                    raise GenError(f'coclass {co.name}: unknown interface {name}')
                rows.append(f'{{&{name}::kIid, {str(P.has(attrs, "default")).lower()}, '
                            f'{str(P.has(attrs, "source")).lower()}}}')
            c.append(f'const pellam::CoclassInterface k{co.name}Interfaces[] = {{{", ".join(rows)}}};')
        c.append(f'const pellam::CoclassDescriptor k{lib.name}Coclasses[] = {{')
        for co in lib.coclasses:
            hs = P.attr(co.attrs, 'helpstring')
            co_help = unquote(hs.args) if hs else ''
            c.append(f'    {{CLSID_{co.name}, "{co.name}", "{co_help}", '
                     f'k{co.name}Interfaces}},')
        c.append('};')
        c.append('}  // namespace\n')
        c.append(f'const pellam::TypeLibraryDescriptor& pellam::{lib.name}Descriptor() {{')
        # The library describes the file's interfaces and those it names.
        wanted = set(lib.interfaces) | {n for co in lib.coclasses for n, _ in co.interfaces}
        names = [i.name for i in self.all_interfaces()]
        names += sorted(n for n in wanted if n not in names and self.known[n].decl)
        c.append(f'  static const InterfaceDescriptor* const interfaces[] = {{'
                 + ', '.join(f'&DescriptorOf<{n}>()' for n in names) + '};')
        c.append(f'  static const TypeLibraryDescriptor descriptor{{LIBID_{lib.name}, "{lib.name}", {major}, {minor}, '
                 f'"{help_text}", interfaces, k{lib.name}Coclasses}};')
        c.append('  return descriptor;\n}\n')

    def emit_registration(self, h, c):
        h.append('namespace pellam {')
        h.append(f'// The descriptors of the interfaces this file declares.')
        h.append(f'std::span<const InterfaceDescriptor* const> {self.stem}InterfaceDescriptors();')
        h.append(f'// Registers those interfaces (and the type library, if any) process-wide.')
        h.append(f'void Register{self.stem}Idl();')
        h.append('}  // namespace pellam')
        c.append('#include "platform/com/interface_registry.h"\n')
        c.append(f'std::span<const pellam::InterfaceDescriptor* const> pellam::{self.stem}InterfaceDescriptors() {{')
        c.append('  static const InterfaceDescriptor* const interfaces[] = {'
                 + ', '.join(f'&DescriptorOf<{n}>()' for n in self.descriptors) + '};')
        c.append('  return interfaces;\n}\n')
        c.append(f'void pellam::Register{self.stem}Idl() {{')
        c.append(f'  RegisterInterfaces({self.stem}InterfaceDescriptors());')
        if self.idl.library:
            c.append(f'  RegisterTypeLibrary({self.idl.library.name}Descriptor());')
        c.append('}')


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--root', required=True, help='source root the include paths are relative to')
    ap.add_argument('--out', required=True, help='root of the generated files')
    ap.add_argument('--import-dir', action='append', default=[], help='more folders to find imports in')
    ap.add_argument('--depfile', help='write the imported files as a make depfile here')
    ap.add_argument('idl')
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    try:
        idl = P.parse(os.path.abspath(args.idl), [root] + args.import_dir)
        rel = os.path.splitext(os.path.relpath(os.path.abspath(args.idl), root))[0]
        gen = Generator(idl, root)
        header, source = gen.run(rel + '.h')
    except (P.IdlError, GenError) as e:
        print(f'idl_gen: {e}', file=sys.stderr)
        return 1
    if args.depfile:
        outputs = ' '.join(os.path.join(args.out, rel + ext) for ext in ('.h', '.cpp'))
        inputs = ' '.join(sorted(gen.seen))
        with open(args.depfile, 'w', encoding='utf-8') as f:
            f.write(f'{outputs}: {inputs}\n')
    for ext, text in (('.h', header), ('.cpp', source)):
        path = os.path.join(args.out, rel + ext)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # Rewrite only on change, so that dependants do not rebuild needlessly.
        if os.path.exists(path):
            with open(path, encoding='utf-8') as f:
                if f.read() == text:
                    continue
        with open(path + '.tmp', 'w', encoding='utf-8') as f:
            f.write(text)
        os.replace(path + '.tmp', path)
    return 0


if __name__ == '__main__':
    sys.exit(main())
