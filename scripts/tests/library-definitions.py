#!/usr/bin/env python3
"""The readers under the symbol check's comparison of definitions with declarations: what a
header declares (scripts/cxx_declarations.py), which function a demangled symbol names, and the
configure step's list of library files (scripts/library_definitions.py)."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), ".."))
import cxx_declarations  # noqa: E402
import library_definitions  # noqa: E402

# (what, header text, classes, namespace-scope functions)
HEADERS = [
    ("a class with an export macro, final and bases; its members are not free functions",
     "namespace Lower { class VQ_API Thing final : public Base<int, 2> { public: int Method(); "
     "static Thing Make(); }; }",
     {"Lower::Thing"}, set()),
    ("nested classes, inside the body and out of it",
     "namespace N { struct Outer { struct Inner { int f() { return 1; } }; struct Later; }; "
     "struct Outer::Later { void g(); }; }",
     {"N::Outer", "N::Outer::Inner", "N::Outer::Later"}, set()),
    ("a forward declaration, an enumeration and an enum class declare no class",
     "namespace N { class Forward; enum Colour { Red }; enum class Kind : int { A, B }; void After(); }",
     set(), {"N::After"}),
    ("a function returning a class by its key is no class",
     "namespace N { struct Foo* MakeFoo(); class Bar; }",
     set(), set()),
    ("a macro call before a declaration, with no semicolon of its own",
     "namespace N { VQ_DECLARE_THING(X, \"{1}\")\nint After(int a = 3); }",
     set(), {"N::After"}),
    ("a variable initialised by a call declares no function",
     "namespace N { int value = Compute(3); const Thing* made = Make(1, 2); }",
     set(), set()),
    ("braces in comments, strings, characters and preprocessor lines change no scope",
     "namespace N { // {\n/* } */ const char* s = \"}\"; char c = '}';\n#define OPEN {\\\n }\n"
     "class Kept {}; }\nvoid Global();",
     {"N::Kept"}, {"Global"}),
    ("a raw string with braces and quotes",
     'namespace N { const char* text = R"x( } " { )x"; class Kept {}; }',
     {"N::Kept"}, set()),
    ("a function whose name is in capitals",
     "namespace N { unsigned CRC32(const char* text); VQ_DECLARE_THING(X); }",
     set(), {"N::CRC32", "N::VQ_DECLARE_THING"}),
    ("nested, inline and anonymous namespaces; a function body is skipped",
     "namespace A::B { inline namespace V1 { int Find(); } } namespace { class Hidden {}; }\n"
     "namespace C { inline int Get() { struct Local {}; return 1; } }",
     {"(anonymous namespace)::Hidden"}, {"A::B::V1::Find", "C::Get"}),
    ("templates and their specialisations are their template's class",
     "namespace N { template <typename T, int = (1 > 2)> class Box { }; "
     "template <> struct Box<int> { }; template <typename T> T Get(); }",
     {"N::Box"}, {"N::Get"}),
    ("extern \"C\" blocks keep the namespace they stand in",
     'extern "C" { int c_api(void); }',
     set(), {"c_api"}),
    # Bad input: the reader returns what it could read and never fails.
    ("a closing brace too many", "} } class After {};", {"After"}, set()),
    ("a class body never closed", "namespace N { class Open { void f();", {"N::Open"}, set()),
    ("an unterminated comment and string", 'namespace N { class A {}; /* { "', {"N::A"}, set()),
    ("nothing but punctuation", "{{{ ::: <<< >>> ((( ;;; )))", set(), set()),
    ("an empty header", "", set(), set()),
]

# (demangled symbol, the function's qualified name or None when it is not compared)
SYMBOLS = [
    ("Lower::Thing::Method()", ["Lower", "Thing", "Method"]),
    ("Lower::Thing::~Thing()", ["Lower", "Thing", "~Thing"]),
    ("A::B::operator()(int) const", ["A", "B", "operator()"]),
    ("A::operator<(A::X const&, A::X const&)", ["A", "operator<"]),
    ("A::X::operator bool() const", ["A", "X", "operator bool"]),
    ("Mujoco::Plugins[abi:cxx11](std::map<int, int> const&)", ["Mujoco", "Plugins"]),
    ("void A::f<int>(int)", None),  # a specialisation, with its return type
    ("A::B<int>::c()", None),
    ("non-virtual thunk to A::B::f()", None),
    ("(anonymous namespace)::f()", None),
    ("A::f()::{lambda()#1}::operator()() const", None),
    ("c_function", None),
    ("", None),
]


class HeaderDeclarations(unittest.TestCase):
    def test_declarations(self):
        for what, text, classes, functions in HEADERS:
            with self.subTest(what):
                self.assertEqual(cxx_declarations.declarations(text), (classes, functions))


class SymbolNames(unittest.TestCase):
    def test_qualified_parts(self):
        for symbol, expected in SYMBOLS:
            with self.subTest(symbol):
                self.assertEqual(library_definitions.qualified_parts(symbol), expected)


class LibraryFiles(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as listing:
            listing.write(text)
        self.addCleanup(os.unlink, listing.name)
        return listing.name, library_definitions.read_files(listing.name)

    def test_reads_sources_and_named_headers(self):
        _, (levels, sources, named) = self.read(
            "1\tbase\tBase\tsource\t/p/Lower/Thing.cpp\n\n2\ttop\tTop\theaders\t/p/Upper\n")
        self.assertEqual(levels, {"Base": (1, "base"), "Top": (2, "top")})
        self.assertEqual(dict(sources), {"Base": ["/p/Lower/Thing.cpp"]})
        self.assertEqual(dict(named), {"Top": ["/p/Upper"]})

    def test_refuses_a_malformed_line_naming_it(self):
        for line in ("1\tbase\tBase\tsource", "one\tbase\tBase\tsource\t/p/a.cpp",
                     "1\tbase\tBase\tobject\t/p/a.o"):
            with self.subTest(line):
                with self.assertRaises(SystemExit) as refused:
                    self.read("1\tbase\tBase\tsource\t/p/a.cpp\n" + line + "\n")
                self.assertIn(":2: expected level", str(refused.exception))

    def test_a_missing_list_fails_the_check(self):
        self.assertIsNone(library_definitions.read_declarations("/nonexistent/LibraryFiles.txt"))
        self.assertFalse(library_definitions.check(None, {}, lambda names: names, 10))

    def test_a_defining_library_the_list_leaves_out_is_named(self):
        declarations = library_definitions.Declarations(
            {"Base": (1, "base")}, "/p", {"/p/Lower/Thing.h": "Base"},
            {"Lower::Thing": {"Base": "/p/Lower/Thing.h"}}, {})
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            placed = library_definitions.check(
                declarations, {"Generated": {"_ZN5Lower5Thing6MethodEv"}},
                lambda names: ["Lower::Thing::Method()" for _ in names], 10)
        self.assertFalse(placed)
        self.assertIn("Generated defines 1 function(s) that a header of Base (level 1, base) declares:\n"
                      "  Lower::Thing::Method()  (Lower/Thing.h)\n", printed.getvalue())

    def test_a_header_two_libraries_own_alike_is_nobodys(self):
        owners = library_definitions.owned_paths(
            {"A": (1, "a"), "B": (2, "b")},
            {"A": ["/p/Shared/a.cpp"], "B": ["/p/Shared/b.cpp"]}, {})
        self.assertIsNone(library_definitions.header_owner("/p/Shared/Common.h", owners))
        self.assertEqual(library_definitions.header_owner("/p/Shared/a.h", owners), "A")
        self.assertEqual(library_definitions.header_owner("/p/Shared/Deeper/b.inl", owners), None)


if __name__ == "__main__":
    unittest.main()
