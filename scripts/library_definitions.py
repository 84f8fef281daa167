"""Where a library's functions are defined, against where they are declared.

A function declared in a header of one library and defined in another passes the link check
until someone below the defining library calls it. This compares, for every function a library
defines outright, the library whose headers declare it (its class's body for a member, its
namespace-scope declaration for a free function): the two must be the same library.

Which library a header belongs to comes from the configure step's <build>/LibraryFiles.txt:
a library that names header paths (vq_library_headers) owns those; any other owns the folders
of its sources, the folder that holds them all, and the headers named like its sources. The longest owned path wins; a header
that two libraries own alike, or none, is not read, so it can hide a misplaced definition but
never invents one.

Left out by design, each because its code lives with another declaration than the primary one:
  - weak definitions (inline functions, template instances): emitted wherever they are used;
  - explicit specialisations (a template argument in the name): a specialisation is declared
    by the code that specialises, for its own types, not by the template's header;
  - thunks, guard variables and other compiler-made symbols, which follow their function;
  - local entities (anonymous namespaces, lambdas), which have no header.
"""

import collections
import os
import re

import cxx_declarations

HEADER_SUFFIXES = (".h", ".hpp", ".hxx", ".inl")
SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".c")
# Compiler-made symbols: "non-virtual thunk to X", "TLS wrapper function for X", ...
MADE_FOR = (" thunk to ", " for ", "transaction clone")
ABI_TAG = re.compile(r"\[abi:[^\]]*\]")


def read_files(path):
    """({library: (level, level name)}, {library: [source]}, {library: [header path]})."""
    levels, sources, named = {}, collections.defaultdict(list), collections.defaultdict(list)
    with open(path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            if len(fields) != 5 or not fields[0].isdigit() or fields[3] not in ("source", "headers"):
                raise SystemExit(f"library-check: {path}:{number}: expected level, name, library, "
                                 f"'source' or 'headers' and a path: '{line}'")
            level, name, library, kind, file = fields
            levels[library] = (int(level), name)
            (sources if kind == "source" else named)[library].append(os.path.normpath(file))
    return levels, sources, named


def owned_paths(levels, sources, named):
    """{path: {libraries}}: the folders and files (a source's path without its suffix stands
    for the headers named like it) each library owns."""
    owners = collections.defaultdict(set)
    for library in levels:
        if named.get(library):
            for path in named[library]:
                owners[path].add(library)
            continue
        compiled = [source for source in sources.get(library, ()) if source.endswith(SOURCE_SUFFIXES)]
        folders = {os.path.dirname(source) for source in compiled}
        for source in compiled:
            owners[os.path.splitext(source)[0]].add(library)
        # The folder holding all of them too, for headers in folders of their own (Interface/
        # beside the sources of Math/ and IO/).
        if folders:
            folders.add(os.path.commonpath(sorted(folders)))
        for folder in folders:
            owners[folder].add(library)
    return owners


def header_owner(header, owners):
    """The one library owning the header's longest owned path, or None."""
    candidates = [os.path.splitext(header)[0], header]
    folder = os.path.dirname(header)
    while folder and folder != os.path.dirname(folder):
        candidates.append(folder)
        folder = os.path.dirname(folder)
    for path in candidates:
        found = owners.get(path)
        if found:
            return next(iter(found)) if len(found) == 1 else None
    return None


def library_headers(owners):
    """{header: library} for every header below an owned path."""
    headers = {}
    roots = set()
    for path in owners:
        if path.endswith(HEADER_SUFFIXES) and os.path.isfile(path):
            headers[path] = None
        elif os.path.isdir(path):
            roots.add(path)
    # Walk only the outermost folders; the ones inside them are met on the way.
    for root in sorted(roots):
        if any(root.startswith(outer + os.sep) for outer in roots if outer != root):
            continue
        for folder, _, names in os.walk(root):
            for name in names:
                if name.endswith(HEADER_SUFFIXES):
                    headers[os.path.join(folder, name)] = None
    for header in headers:
        headers[header] = header_owner(header, owners)
    return {header: library for header, library in headers.items() if library}


def declarers(headers):
    """({class: {library: header}}, {function: {library: header}}) over the libraries' headers."""
    classes = collections.defaultdict(dict)
    functions = collections.defaultdict(dict)
    for header, library in sorted(headers.items()):
        with open(header, encoding="utf-8", errors="replace") as text:
            declared_classes, declared_functions = cxx_declarations.declarations(text.read())
        for name in declared_classes:
            classes[name].setdefault(library, header)
        for name in declared_functions:
            functions[name].setdefault(library, header)
    return classes, functions


def qualified_parts(name):
    """["Lower", "Thing", "Method"] for "Lower::Thing::Method(int) const"; None for a symbol that
    is a template specialisation, compiler-made, local, or not a C++ function name."""
    if any(marker in name for marker in MADE_FOR) or "(anonymous namespace)" in name or "{" in name:
        return None
    # GCC's ABI tags (f[abi:cxx11]() for a function returning std::string) are no part of the name.
    name = ABI_TAG.sub("", name)
    head = name.split("(", 1)[0]
    if "(" in name and not any(marker in head for marker in ("<", " ", "operator")):
        return head.split("::")  # most names: no template, no operator
    parts, current, depth, index = [], "", 0, 0
    while index < len(name):
        character = name[index]
        if depth == 0 and name.startswith("operator", index) and (index == 0 or not (
                name[index - 1].isalnum() or name[index - 1] == "_")):
            # The operator's own characters ('operator()', 'operator<', 'operator new[]') up to
            # its parameter list.
            end = index + len("operator")
            if name.startswith("()", end):
                end += 2
            while end < len(name) and name[end] != "(":
                end += 1
            current += name[index:end]
            index = end
            continue
        if character in "<([":
            if depth == 0 and character == "(":
                break
            depth += 1
        elif character in ">)]":
            depth -= 1
        if depth == 0 and name.startswith("::", index):
            parts.append(current)
            current = ""
            index += 2
            continue
        current += character
        index += 1
    else:
        return None  # no parameter list: a variable, or not demangled
    parts.append(current)
    if any("<" in part and not part.startswith("operator") or " " in part and not part.startswith("operator")
           for part in parts):
        return None  # a template's specialisation (with its return type written before it)
    return parts


def describe(library, levels):
    if library not in levels:
        return library  # a library all of whose sources the build generates
    level, name = levels[library]
    return f"{library} (level {level}, {name})"


Declarations = collections.namedtuple("Declarations", "levels root headers classes functions")


def read_declarations(files_path):
    """What every library's headers declare, by the configure step's list of library files;
    None when the list is missing."""
    if not os.path.isfile(files_path):
        return None
    levels, sources, named = read_files(files_path)
    headers = library_headers(owned_paths(levels, sources, named))
    classes, functions = declarers(headers)
    # Headers are named from the folder that holds every library's files, the project's own.
    all_files = [path for paths in (*sources.values(), *named.values()) for path in paths]
    root = os.path.commonpath(all_files) if all_files else ""
    return Declarations(levels, root, headers, classes, functions)


def check(declarations, functions, demangle, show):
    """Prints each library's functions (mangled names, by library) that another library's
    headers declare; True when none is."""
    if declarations is None:
        print("library-check: LibraryFiles.txt is missing beside the listing: configure the build again")
        return False
    levels, root, headers, classes, free_functions = declarations
    misplaced = collections.defaultdict(list)
    checked = 0
    for library in sorted(functions):
        mangled = sorted(functions[library])
        for name in demangle(mangled):
            parts = qualified_parts(name)
            if not parts:
                continue
            scope, full = "::".join(parts[:-1]), "::".join(parts)
            declared = classes.get(scope) if scope in classes else free_functions.get(full)
            if not declared:
                continue
            checked += 1
            if library in declared:
                continue
            owner = sorted(declared, key=lambda item: (levels[item][0], item))[0]
            misplaced[(owner, library)].append((name, declared[owner]))
    if not misplaced:
        print(f"{len(headers)} headers, {checked} functions defined by the library whose headers declare them")
        return True
    for (owner, library), found in sorted(misplaced.items(), key=lambda item: (levels[item[0][0]][0], item[0])):
        print(f"{describe(library, levels)} defines {len(found)} function(s) that a header of "
              f"{describe(owner, levels)} declares:")
        for name, header in sorted(found)[:show]:
            print(f"  {name}  ({os.path.relpath(header, root)})")
        if len(found) > show:
            print(f"  ... and {len(found) - show} more")
    print("A function is defined by the library whose header declares it: move the definition to "
          "that library, or the declaration to the defining one's headers.")
    return False
