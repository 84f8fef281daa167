"""What a C++ header declares at namespace scope, read from its text without a compiler.

Two kinds of name are collected, each with its namespaces (`Lower::Thing`, `Lower::Make`):
  - classes whose body the header holds (class, struct, union; a forward declaration declares
    no body and is not counted), nested classes with their enclosing classes;
  - functions declared at namespace scope (members are covered by their class).
Comments, strings and preprocessor lines are dropped first, so a conditional declaration counts as
a declaration. Function bodies, enumerations and initialisers are skipped whole. A macro call
that stands before a declaration without its own semicolon (EXPORT_MACRO(X) void f();) is
stepped over. The reader errs towards missing a name, never towards inventing a class, so a
check built on it can miss a misplaced definition but does not report a correct one.
"""

import re

# Words and punctuation first: they are most of a header, and findall's strings are cheaper
# than match objects. A comment, a string or a preprocessor line is one token, dropped or
# folded to '"' below.
TOKEN = re.compile(r"""
    [A-Za-z_]\w*
  | ::|[{}();<>,=:\[\]~]
  | //[^\n]*
  | /\*.*?\*/
  | "(?:\\.|[^"\\\n])*"
  | '(?:\\.|[^'\\\n])*'
  | ^[ \t]*\#(?:\\.|[^\n\\])*
""", re.S | re.M | re.X)
RAW_STRING = re.compile(r'R"(?P<delimiter>[^(\s"]*)\(.*?\)(?P=delimiter)"', re.S)

CLASS_KEYS = {"class", "struct", "union"}
NOT_FUNCTIONS = {"using", "typedef", "static_assert", "namespace", "friend", "return", "template",
                 "enum", "class", "struct", "union", "concept", "requires"}
MACRO = re.compile(r"[A-Z][A-Z0-9_]*$")


def tokens_of(text):
    """The header's tokens: words, punctuation, and '"' for any string or character literal."""
    if 'R"' in text:
        text = RAW_STRING.sub('""', text)
    result = []
    for token in TOKEN.findall(text):
        first = token[0]
        if first in "\"'":
            result.append('"')
        elif first not in "/# \t":
            result.append(token)
    return result


def _skip_angles(statement, start):
    """The index after the '>' that closes the '<' at `start`."""
    depth = 0
    for index in range(start, len(statement)):
        token = statement[index]
        if token == "<":
            depth += 1
        elif token == ">":
            depth -= 1
            if depth == 0:
                return index + 1
    return len(statement)


def _without_template_heads(statement):
    while len(statement) > 1 and statement[0] == "template" and statement[1] == "<":
        statement = statement[_skip_angles(statement, 1):]
    return statement


def _namespace_names(statement):
    """The names after the last 'namespace' keyword (A::B -> [A, B]); [] for an anonymous one."""
    last = len(statement) - 1 - statement[::-1].index("namespace")
    return [token for token in statement[last + 1:] if token not in ("inline", "::")
            and re.match(r"[A-Za-z_]", token)]


def _class_name(statement):
    """The (possibly qualified) name of the class whose body starts after `statement`, or None."""
    statement = _without_template_heads(statement)
    depth = 0
    for index, token in enumerate(statement):
        if token in ("(", "<", "["):
            depth += 1
        elif token in (")", ">", "]"):
            depth -= 1
        elif depth == 0 and token in CLASS_KEYS and (index == 0 or statement[index - 1] != "enum"):
            head = []
            rest = statement[index + 1:]
            position = 0
            while position < len(rest):
                token = rest[position]
                if token == ":":
                    break  # the base list
                if token == "<":
                    position = _skip_angles(rest, position)
                    continue
                if token == "(" and (position == 0 or rest[position - 1] != "alignas"):
                    return None  # a function returning the class, not the class's body
                if token in ("(", "["):
                    # alignas(...), [[attributes]]: skip the bracketed part
                    closing = {"(": ")", "[": "]"}[token]
                    level = 0
                    while position < len(rest):
                        if rest[position] == token:
                            level += 1
                        elif rest[position] == closing:
                            level -= 1
                            if level == 0:
                                break
                        position += 1
                    position += 1
                    continue
                head.append(token)
                position += 1
            head = [token for token in head if token not in ("final", "alignas")]
            if not head or any(token != "::" and not re.match(r"[A-Za-z_]", token) for token in head):
                return None
            # `class EXPORT_MACRO Name`: the name is the last word, and every word before it a
            # macro; a qualified name (A::B) is one name written with its enclosing classes.
            qualified = [head[-1]]
            position = len(head) - 2
            while position >= 1 and head[position] == "::":
                qualified.insert(0, head[position - 1])
                position -= 2
            if head[-1] == "::" or any(not MACRO.match(token) for token in head[:position + 1]):
                return None
            return qualified
    return None


def _function_name(statement):
    """The (possibly qualified) name of the function a namespace-scope statement declares, or None."""
    statement = _without_template_heads(statement)
    if len(statement) > 1 and statement[0] == "extern" and statement[1] == '"':
        statement = statement[2:]
    if not statement or statement[0] in NOT_FUNCTIONS:
        return None
    depth = 0
    index = 0
    while index < len(statement):
        token = statement[index]
        if token == "operator":
            return None  # operators are found by their operands' classes, not by name
        if token == "<":
            depth += 1
        elif token == ">":
            depth = max(0, depth - 1)
        elif token == "=" and depth == 0:
            return None  # a variable and its initialiser
        elif token == "(" and depth == 0:
            if index == 0 or not re.match(r"[A-Za-z_]", statement[index - 1]):
                return None
            name = [statement[index - 1]]
            position = index - 2
            while position >= 1 and statement[position] == "::" and re.match(r"[A-Za-z_]", statement[position - 1]):
                name.insert(0, statement[position - 1])
                position -= 2
            if MACRO.match(name[-1]) and len(name) == 1:
                # A macro call standing before the declaration: look on after its arguments.
                level = 0
                while index < len(statement):
                    if statement[index] == "(":
                        level += 1
                    elif statement[index] == ")":
                        level -= 1
                        if level == 0:
                            break
                    index += 1
                # With nothing declared after it, it is a function whose name is in capitals.
                rest = statement[index + 1:]
                return (_function_name(rest) if rest else None) or name
            return name
        index += 1
    return None


def declarations(text):
    """(classes, functions): the qualified names ("A::B") of the class bodies and namespace-scope
    functions that `text` declares."""
    classes, functions = set(), set()
    scopes = [("namespace", ())]  # (kind, enclosing names)
    statement = []
    parentheses = 0
    skipped = 0  # depth inside a body that declares nothing we collect
    for token in tokens_of(text):
        if skipped:
            if token == "{":
                skipped += 1
            elif token == "}":
                skipped -= 1
            continue
        kind, path = scopes[-1]
        if token == "(":
            parentheses += 1
        elif token == ")":
            parentheses = max(0, parentheses - 1)
        elif parentheses == 0 and token == ";":
            if kind == "namespace":
                name = _function_name(statement)
                if name:
                    functions.add("::".join(path + tuple(name)))
            statement = []
            continue
        elif parentheses == 0 and token == "{":
            if "namespace" in statement and "=" not in statement:
                names = _namespace_names(statement)
                scopes.append(("namespace", path + (tuple(names) if names else ("(anonymous namespace)",))))
            elif len(statement) == 2 and statement == ["extern", '"']:
                scopes.append(("namespace", path))
            else:
                name = _class_name(statement) if "=" not in statement else None
                if name:
                    full = path + tuple(name)
                    classes.add("::".join(full))
                    scopes.append(("class", full))
                else:
                    if kind == "namespace":
                        function = _function_name(statement)
                        if function:
                            functions.add("::".join(path + tuple(function)))
                    skipped = 1
            statement = []
            continue
        elif parentheses == 0 and token == "}":
            if len(scopes) > 1:
                scopes.pop()
            statement = []
            continue
        statement.append(token)
    return classes, functions
