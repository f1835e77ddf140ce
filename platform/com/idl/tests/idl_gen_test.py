"""Checks that the IDL generator refuses what it cannot carry, with the
file and line, and accepts the shapes the suite's interfaces use."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..'))

import idl_gen  # noqa: E402
import idl_parser  # noqa: E402

HEADER = '[object, uuid(5E0B7A10-3C51-4D2E-9A61-000000000010), dual]\ninterface IT : IDispatch {\n'
CUSTOM = '[object, uuid(5E0B7A10-3C51-4D2E-9A61-000000000015)]\ninterface IC : IUnknown {\n'


class GeneratorTest(unittest.TestCase):
    def generate(self, text):
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, 'probe.idl')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
            idl = idl_parser.parse(path, [root])
            return idl_gen.Generator(idl, root).run('probe.h')

    def assertRefused(self, text, message, line=None):
        with self.assertRaises((idl_gen.GenError, idl_parser.IdlError)) as caught:
            self.generate(text)
        self.assertIn(message, str(caught.exception))
        if line is not None:
            self.assertIn(f'probe.idl:{line}:', str(caught.exception))

    def test_refusals(self):
        cases = [
            (HEADER + '[id(1)] HRESULT M([in] widget w);\n};', "unsupported type 'widget'", 3),
            (HEADER + '[id(1)] HRESULT M([out, size_is(n)] BYTE* b);\n};', 'size_is names no parameter', 3),
            (HEADER + '[id(1)] HRESULT M([in] REFIID iid);\n};', 'not an automation type', 3),
            (HEADER + '[id(1)] long M();\n};', 'must return HRESULT', 3),
            (HEADER + '[id(1)] HRESULT M([out] long v);\n};', 'is not supported', 3),
            ('[object, uuid(5E0B7A10-3C51-4D2E-9A61-000000000011)]\ninterface IT : IMissing {\n};',
             "unknown base interface 'IMissing'", 2),
            ('[object]\ninterface IT : IUnknown {\n};', 'has no uuid', 2),
            ('dispinterface D {\n};', 'dispinterface is not supported', 1),
            ('import "nowhere.idl";', "cannot find imported 'nowhere.idl'", 1),
            (HEADER + '[id(1)] HRESULT M([in] long v;\n};', "expected ',' or ')'", 3),
            (CUSTOM + 'HRESULT M([in] ULONG n, [in, out, size_is(n)] GUID* g);\n};',
             'in-out arrays are not supported', 3),
            (CUSTOM + 'HRESULT M([in] ULONG n, [in, size_is(n)] VARIANT* v);\n};',
             'size_is needs numbers, bytes, structs, GUIDs or strings', 3),
            (CUSTOM + 'HRESULT M([in] ULONG n, [in, size_is(n)] GUID** g);\n};',
             'size_is needs a pointer to its elements', 3),
            ('typedef BSTR TEXT;\n', 'only number types can be aliased', None),
            ('typedef [user_marshal] *P;\n', 'expected the name of the hand-marshalled type', 1),
        ]
        for text, message, line in cases:
            with self.subTest(message=message):
                self.assertRefused(text, message, line)

    def test_accepts_properties_arrays_and_records(self):
        header, source = self.generate(
            'typedef struct tagS { DWORD a; BSTR b; } S;\n' + HEADER +
            '[id(1), propget] HRESULT V([out, retval] SAFEARRAY(BSTR)* v);\n'
            '[id(1), propput] HRESULT V([in] SAFEARRAY(BSTR) v);\n};\n'
            '[object, uuid(5E0B7A10-3C51-4D2E-9A61-000000000012)]\n'
            'interface IC : IUnknown { HRESULT R([out] S* s, [in] REFIID i, [out, iid_is(i)] void** p); };\n'
            '[uuid(5E0B7A10-3C51-4D2E-9A61-000000000013), version(2.5)]\n'
            'library L { [uuid(5E0B7A10-3C51-4D2E-9A61-000000000014)] coclass C { [default] interface IT; }; };\n')
        self.assertIn('virtual HRESULT get_V(SAFEARRAY** v) = 0;', header)
        self.assertIn('virtual HRESULT put_V(SAFEARRAY* v) = 0;', header)
        self.assertIn('inline constexpr CLSID CLSID_C', header)
        self.assertIn('void RegisterProbeIdl();', header)
        self.assertIn('"V", 7, 1, pellam::InvokeKind::kPropGet', source)
        self.assertIn('"V", 8, 1, pellam::InvokeKind::kPropPut', source)
        self.assertIn('LIBID_L, "L", 2, 5', source)

    def test_carries_arrays_of_records_name_lists_and_null_pointers(self):
        header, source = self.generate(
            'typedef ULONG ID;\n'
            'typedef [user_marshal] HANDMADE;\n'
            'typedef struct tagS { LPOLESTR name; ID id; } S;\n' + CUSTOM +
            'HRESULT Next([in] ULONG n, [out, size_is(n), length_is(*got)] S* items, [out] ULONG* got);\n'
            'HRESULT Put([in] ULONG n, [in, size_is(n)] const HANDMADE* values, [in, unique, size_is(n)] '
            'const IID* skip, [in, unique] SNB names, [in, unique] const FILETIME* when, '
            '[in, unique] const CLSID* clsid);\n'
            'HRESULT Names([in] ULONG n, [out, size_is(n)] LPOLESTR* names, [in, size_is(n)] const ID* ids);\n'
            '};\n')
        self.assertIn('using ID = ULONG;', header)
        self.assertIn('ID id;', header)
        self.assertNotIn('struct HANDMADE', header, 'a hand-marshalled type is declared by hand')
        self.assertIn('virtual HRESULT Put(ULONG n, const HANDMADE* values, const IID* skip, SNB names, '
                      'const FILETIME* when, const CLSID* clsid) = 0;', header)
        self.assertIn('pellam::ParamKind::kVector, VT_ARRAY | VT_VARIANT, pellam::kParamOut', source)
        self.assertIn('"items", pellam::ParamKind::kRecord, VT_RECORD, &pellam::RecordDescriptorOf<S>()', source)
        self.assertIn('"values", pellam::ParamKind::kRecord, VT_RECORD, &pellam::RecordDescriptorOf<HANDMADE>()',
                      source)
        self.assertIn('"skip", pellam::ParamKind::kGuid, VT_CLSID', source)
        self.assertIn('"names", pellam::ParamKind::kWideString, VT_BSTR', source)
        for name in ('skip', 'names', 'when', 'clsid'):
            self.assertRegex(source, rf'\{{"{name}", pellam::ParamKind::\w+, [^,]+, '
                                     r'pellam::kParamIn \| pellam::kParamUnique')
        self.assertRegex(source, r'\{"values", pellam::ParamKind::kVector, [^,]+, pellam::kParamIn, ')
        self.assertIn('"ids", pellam::ParamKind::kBuffer, VT_ARRAY | VT_UI4', source)
        self.assertIn('if (!values && n) return E_POINTER;', source)


if __name__ == '__main__':
    unittest.main()
