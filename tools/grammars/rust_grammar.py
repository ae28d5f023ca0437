#!/usr/bin/env python3
# Writes the Rust grammar the program embeds:
#   python3 tools/grammars/rust_grammar.py > assets/grammars/rust.tmLanguage.json
#
# The grammar is written here rather than as JSON because its token pattern
# joins many constructs into one regex (a line is searched once for all of
# them instead of once per construct), and the capture numbers of such a
# pattern are best counted by a program.
#
# Scopes follow the usual Rust conventions: declared names that hold values
# (struct fields, parameters, closure parameters, macro metavariables) are
# variable.*, primitive types and number suffixes are storage.type, keywords
# are keyword.* or storage.*, and type names, trait names and path segments
# are entity.name.type / entity.name.namespace, which themes leave uncoloured.
import json, re

# Possessive quantifiers: a word that fails one alternative gives up at once
# instead of retrying every shorter prefix of itself. r#name is a raw
# identifier, never the start of a raw string.
IDENT = r"(?:r#)?[A-Za-z_][A-Za-z0-9_]*+"
LOWER_IDENT = r"(?:r#)?[a-z_][A-Za-z0-9_]*+"
TYPE = r"(?:[A-Z][A-Z0-9_]*+[a-z][A-Za-z0-9_]*+|[A-Z](?![A-Za-z0-9_]))"   # CamelCase or one capital
INT_SUFFIX = r"[iu](?:8|16|32|64|128|size)"
FLOAT_SUFFIX = r"f(?:16|32|64|128)"
ESC = r"\\(?:[nrt0\\'\"]|x[0-9a-fA-F]{2}|u\{[0-9a-fA-F_]{1,6}\})"
CLOSERS = r"[)\]}]"
DECLARED = r"(fn)\s+(\$?" + IDENT + r")"   # $name in a macro's body


def count_groups(rx):
    n, i, in_class = 0, 0, False
    while i < len(rx):
        c = rx[i]
        if c == "\\":
            i += 2
            continue
        if in_class:
            if c == "]":
                in_class = False
        elif c == "[":
            in_class = True
            if rx[i + 1:i + 2] == "^":
                i += 1
            if rx[i + 1:i + 2] == "]":
                i += 1
        elif c == "(" and rx[i + 1:i + 2] != "?":
            n += 1
        i += 1
    return n


class Alternatives:
    """Joins (regex, {group: scope or capture rule}) alternatives into one
    pattern, numbering each alternative's groups after those before it. At one
    position the earlier alternative wins, just as an earlier pattern of a list
    does."""

    def __init__(self):
        self.captures, self.groups = {}, 0

    def join(self, items):
        out = []
        for rx, names in items:
            for k, v in names.items():
                if isinstance(v, str):
                    v = {"name": re.sub(r"\$(\d+)", lambda m: "$" + str(int(m.group(1)) + self.groups), v)}
                self.captures[str(int(k) + self.groups)] = v
            self.groups += count_groups(rx)
            out.append(rx)
        return "(?:" + "|".join(out) + ")"


def merge(items, prefix=""):
    alts = Alternatives()
    return {"match": prefix + alts.join(items), "captures": alts.captures}


def include(*names):
    return [{"include": "#" + n} for n in names]


SUFFIX = "storage.type.numeric.rust"
# A number never starts after a dot (the fields of t.0.1), and 1..2 is a range.
NUMBERS = [
    (r"(0x[0-9a-fA-F_]+)(" + INT_SUFFIX + r")?\b",
     {"1": "constant.numeric.integer.hexadecimal.rust", "2": SUFFIX}),
    (r"(0o[0-7_]+)(" + INT_SUFFIX + r")?\b", {"1": "constant.numeric.integer.octal.rust", "2": SUFFIX}),
    (r"(0b[01_]+)(" + INT_SUFFIX + r")?\b", {"1": "constant.numeric.integer.binary.rust", "2": SUFFIX}),
    (r"(?<!\.)([0-9][0-9_]*(?:\.[0-9][0-9_]*(?:[eE][+-]?_*[0-9][0-9_]*)?|[eE][+-]?_*[0-9][0-9_]*))("
     + FLOAT_SUFFIX + r")?\b",
     {"1": "constant.numeric.float.rust", "2": SUFFIX}),
    (r"(?<!\.)([0-9][0-9_]*)(" + FLOAT_SUFFIX + r")\b", {"1": "constant.numeric.float.rust", "2": SUFFIX}),
    (r"(?<!\.)([0-9][0-9_]*\.)(?![.A-Za-z_0-9])", {"1": "constant.numeric.float.rust"}),
    (r"([0-9][0-9_]*)(" + INT_SUFFIX + r")?\b", {"1": "constant.numeric.integer.decimal.rust", "2": SUFFIX}),
]

# Keywords by kind; within a kind, words that share a first letter are
# written together, which the engine tries faster.
KEYWORDS = (
    r"(?:(i[fn]|else|for|while|loop|match|return|break|continue|await|yield|try|do|become)"
    r"|(fn|st(?:ruct|atic)|enum|t(?:rait|ype)|let|const|mod)"
    r"|(pub|m(?:ut|ove)|ref|unsafe|extern|async|dyn)"
    r"|(self)"
    r"|(u(?:se|nsized)|a(?:s|bstract)|where|impl|crate|super|macro|box|final|override|priv|typeof|virtual)"
    r"|(true|false)"
    r"|(" + INT_SUFFIX + r"|" + FLOAT_SUFFIX + r"|bool|char|str))\b",
    {"1": "keyword.control.rust", "2": "storage.type.rust", "3": "storage.modifier.rust",
     "4": "keyword.other.self.rust", "5": "keyword.other.rust", "6": "constant.language.bool.rust",
     "7": "storage.type.primitive.rust"})

MACRO_CALL = (r"(" + IDENT + r"!)(?=\s*[(\[{])", {"1": "entity.name.function.macro.rust"})

# Words starting with a lower-case letter or an underscore.
LOWER = [
    (r"(macro_rules!)\s*(" + IDENT + r")?",
     {"1": "keyword.other.macro-rules.rust", "2": "entity.name.function.macro.rust"}),
    MACRO_CALL,
    (r"(trait)\s+(" + IDENT + r")", {"1": "storage.type.trait.rust", "2": "entity.name.type.trait.rust"}),
    (r"(type)\s+(" + IDENT + r")", {"1": "storage.type.type.rust", "2": "entity.name.type.alias.rust"}),
    (r"(mod)\s+(" + IDENT + r")", {"1": "storage.type.module.rust", "2": "entity.name.namespace.rust"}),
    KEYWORDS,
    # A function or method called here, possibly with a turbofish.
    (r"(" + LOWER_IDENT + r")(?=\s*(?:\(|::<))", {"1": "entity.name.function.rust"}),
    (r"(" + LOWER_IDENT + r")(?=\s*::)", {"1": "entity.name.namespace.rust"}),
    # Any other raw identifier, whole, so that no keyword is found inside it.
    (r"r#[A-Za-z_][A-Za-z0-9_]*+", {}),
]

# Words starting with a capital.
UPPER = [
    (r"(Self)\b", {"1": "keyword.other.self.rust"}),
    MACRO_CALL,
    (r"(" + TYPE + r")", {"1": "entity.name.type.rust"}),
    (r"([A-Z][A-Z0-9_]++)\b", {"1": "constant.other.caps.rust"}),
]

LINE_COMMENT = [
    (r"((//(?:/(?!/)|!)).*\n?)|((//).*\n?)",
     {"1": "comment.line.documentation.rust", "2": "punctuation.definition.comment.rust",
      "3": "comment.line.double-slash.rust", "4": "punctuation.definition.comment.rust"}),
]

# A character literal is tried before a lifetime: 'a' is a character, 'a a lifetime.
CHAR_OR_LIFETIME = [
    (r"((?:\bb)?(')(?:[^\\'\n\r]|(" + ESC + r"))('))",
     {"1": "string.quoted.single.char.rust", "2": "punctuation.definition.string.begin.rust",
      "3": "constant.character.escape.rust", "4": "punctuation.definition.string.end.rust"}),
    (r"((')" + IDENT + r")(?!')",
     {"1": "storage.modifier.lifetime.rust", "2": "punctuation.definition.lifetime.rust"}),
]

METAVARIABLE = [
    (r"(\$)(crate)\b", {"1": "punctuation.definition.variable.rust", "2": "keyword.other.crate.rust"}),
    (r"((\$)" + IDENT + r")(?:\s*:\s*(block|expr(?:_2021)?|ident|item|lifetime|literal|meta|pat(?:_param)?"
     r"|path|stmt|tt|ty|vis)\b)?",
     {"1": "variable.other.metavariable.rust", "2": "punctuation.definition.variable.rust",
      "3": "storage.type.metavariable.rust"}),
]

# |params| where an expression may start: after ( , = [ { ; : => move return,
# or first on a line. A bitwise or follows an operand instead, and rustfmt
# writes no space inside a closure's bars.
CLOSURE = [
    (r"(?=[ \t]*\|)(?:^[ \t]*|(?<=[(,=\[{;:]|=>|\bmove|\breturn)[ \t]*)(\|)(?!\s)([^|]*)(\|)",
     {"1": "punctuation.definition.parameters.begin.rust",
      "2": {"patterns": include("closure-parameters")},
      "3": "punctuation.definition.parameters.end.rust"}),
]


def merge_words():
    alts = Alternatives()
    numbers = alts.join(NUMBERS)
    lower = alts.join(LOWER)
    upper = alts.join(UPPER)
    rx = r"\b(?:(?=[0-9])" + numbers + r"|(?=[a-z_])" + lower + r"|(?=[A-Z])" + upper + ")"
    return {"match": rx, "captures": alts.captures,
            "comment": ("Every construct that starts with a word, in one pattern: numbers, keywords, primitive "
                        "types, macro names, calls, path segments, type names and CONSTANTS.")}


def raw_string(patterns):
    rule = {
        "comment": "The prefix letters belong to the literal; the #s that fence it are punctuation.",
        "name": "string.quoted.double.raw.rust",
        "begin": r"\b[bc]?r(#*)(\")",
        "beginCaptures": {"1": {"name": "punctuation.definition.string.raw.rust"},
                          "2": {"name": "punctuation.definition.string.begin.rust"}},
        "end": r"(\")(\1)",
        "endCaptures": {"1": {"name": "punctuation.definition.string.end.rust"},
                        "2": {"name": "punctuation.definition.string.raw.rust"}},
    }
    if patterns:
        rule["patterns"] = patterns
    return rule


def quoted_string(patterns):
    return {
        "name": "string.quoted.double.rust",
        "begin": r"(?:\b[bc])?(\")",
        "beginCaptures": {"1": {"name": "punctuation.definition.string.begin.rust"}},
        "end": r"\"",
        "endCaptures": {"0": {"name": "punctuation.definition.string.end.rust"}},
        "patterns": patterns,
    }


# Formatting macros by where their format string is: first, after one
# argument (the writer, the condition) or after two (the compared values).
FORMAT_FIRST = ["format", "format_args", "print", "println", "eprint", "eprintln", "panic", "unreachable", "todo",
                "unimplemented"]
FORMAT_AFTER_ONE = ["write", "writeln", "assert", "debug_assert"]
FORMAT_AFTER_TWO = ["assert_eq", "assert_ne", "debug_assert_eq", "debug_assert_ne"]


def names_before_bracket(names):
    """A lookbehind for `name!(` (or [ or {) of each of the macros."""
    return "(?<=" + "|".join(n + "!" + b for n in names for b in (r"\(", r"\[", r"\{")) + ")"


def format_position(names, arguments):
    """Where the macro just opened is one of `names`: its own argument rule.
    Zero-width at the opening bracket, so it needs something after it."""
    return {
        "begin": r"\G" + names_before_bracket(names) + r"(?=\s*(?:[^\s)\]}]|$))",
        "end": r"(?=" + CLOSERS + r")",
        "patterns": include(arguments),
    }


def type_declaration(kind):
    return {
        "begin": r"\b(" + kind + r")\s+(" + IDENT + r")",
        "beginCaptures": {"1": {"name": "storage.type." + kind + ".rust"},
                          "2": {"name": "entity.name.type." + kind + ".rust"}},
        "end": r"(?<=\})|;",
        "patterns": include("block-comments", "generics", "fields", "brackets", "tokens"),
    }


def after_comma(patterns):
    """From a comma of the macro's own argument list to its closing bracket
    (nested brackets are frames of their own, so their commas do not count)."""
    return {"begin": ",", "end": r"(?=" + CLOSERS + r")", "patterns": patterns}


g = {
  "name": "Rust",
  "scopeName": "source.rust",
  "fileTypes": ["rs"],
  "patterns": include("code"),
  "repository": {
    "code": {
      "comment": "Anything code may hold; at one position the earlier pattern wins.",
      "patterns": include("block-comments", "attributes", "strings", "fn-declaration", "type-declarations",
                          "format-macros", "tokens"),
    },
    "tokens": {
      "comment": ("The constructs that are one token. The words are one pattern; the others start with a "
                  "mark each and are found fastest as patterns of their own."),
      "patterns": include("words", "line-comment", "char-or-lifetime", "metavariable", "closure"),
    },
    "words": merge_words(),
    "line-comment": merge(LINE_COMMENT),
    "char-or-lifetime": merge(CHAR_OR_LIFETIME),
    "metavariable": merge(METAVARIABLE),
    "closure": merge(CLOSURE),
    "numbers": dict(merge(NUMBERS, prefix=r"\b"), comment="Numbers alone, where no other word is coloured."),
    "block-comments": {"patterns": [
      {
        "name": "comment.block.documentation.rust",
        "begin": r"/\*[*!](?![*/])",
        "end": r"\*/",
        "captures": {"0": {"name": "punctuation.definition.comment.rust"}},
        "patterns": include("block-comment"),
      },
      {"include": "#block-comment"},
    ]},
    "block-comment": {
      "comment": "Block comments nest.",
      "name": "comment.block.rust",
      "begin": r"/\*",
      "end": r"\*/",
      "captures": {"0": {"name": "punctuation.definition.comment.rust"}},
      "patterns": include("block-comment"),
    },
    "attributes": {
      "comment": "An attribute is punctuation and plain names; only its literals are coloured.",
      "name": "meta.attribute.rust",
      "begin": r"#!?\[",
      "end": r"\]",
      "captures": {"0": {"name": "punctuation.definition.attribute.rust"}},
      "patterns": include("attribute-contents"),
    },
    "attribute-contents": {"patterns": include("block-comments", "strings", "numbers") + [
      {"begin": r"\[", "end": r"\]", "patterns": include("attribute-contents")},
    ]},
    "escapes": {
      "match": ESC + r"|\\\r?\n",
      "name": "constant.character.escape.rust",
    },
    "placeholders": {"patterns": [
      {"match": r"\{\{|\}\}", "name": "constant.character.escape.rust"},
      {"match": r"\{(?:[A-Za-z_][A-Za-z0-9_]*|[0-9]+)?(?::[^{}\"\\]*)?\}", "name": "constant.other.placeholder.rust"},
    ]},
    "strings": {"patterns": [raw_string(None), quoted_string(include("escapes"))]},
    "format-string": {
      "comment": "The format string of a formatting macro: the only strings with placeholders.",
      "patterns": [raw_string(include("placeholders")), quoted_string(include("escapes", "placeholders"))],
    },
    "format-macros": {
      "comment": ("A macro that takes a format string. One rule finds them all; inside, the name before the "
                  "bracket tells how many arguments come before the format string."),
      "begin": r"\b((?:" + "|".join(FORMAT_FIRST + FORMAT_AFTER_ONE + FORMAT_AFTER_TWO) + r")!)\s*[(\[{]",
      "beginCaptures": {"1": {"name": "entity.name.function.macro.rust"}},
      "end": CLOSERS,
      "patterns": [
        format_position(FORMAT_AFTER_TWO, "format-after-two"),
        format_position(FORMAT_AFTER_ONE, "format-after-one"),
      ] + include("format-first", "macro-arguments"),
    },
    "format-first": {"patterns": include("format-string") + [after_comma(include("macro-arguments"))]},
    "format-after-one": {"patterns": [after_comma(include("format-first", "macro-arguments"))]
                         + include("macro-arguments")},
    "format-after-two": {"patterns": [after_comma(include("format-after-one", "macro-arguments"))]
                         + include("macro-arguments")},
    "macro-arguments": {"patterns": include("code", "brackets")},
    "brackets": {
      "comment": "Balanced brackets, so that the construct around them finds its own closing one.",
      "begin": r"[(\[{]",
      "end": CLOSERS,
      "patterns": include("code", "brackets"),
    },
    "fn-declaration": {
      "comment": "fn name<generics>(parameters); it ends after the parameters, or at a line end before them.",
      "begin": r"\b" + DECLARED,
      "beginCaptures": {"1": {"name": "storage.type.function.rust"},
                        "2": {"name": "entity.name.function.rust", "patterns": include("metavariable")}},
      "end": r"(?<=\))|(?=[{;]|$)",
      "patterns": include("block-comments", "generics", "fn-parameters"),
    },
    "fn-parameters": {
      "comment": "Names before a colon are parameters; the rest is patterns and types.",
      "begin": r"\(",
      "end": r"\)|(?=[{;])",
      "patterns": include("block-comments", "attributes") + [
        {"match": r"\b(?!self\b)(" + LOWER_IDENT + r")(?=\s*:(?!:))",
         "captures": {"1": {"name": "variable.parameter.rust"}}},
      ] + include("brackets", "numbers", "words", "line-comment", "char-or-lifetime", "metavariable"),
    },
    "closure-parameters": {"patterns": [
      {"begin": r":(?!:)", "end": r"(?=,)", "patterns": include("type")},
      {"include": "#tokens"},
      {"match": LOWER_IDENT, "name": "variable.parameter.rust"},
    ]},
    "type-declarations": {
      "comment": ("struct, union or enum: name, generics, where clause, then fields, variants or a semicolon. "
                  "One rule each, as a single word is found much faster than a choice of words."),
      "patterns": [type_declaration(kind) for kind in ("struct", "enum", "union")],
    },
    "fields": {
      "comment": ("The braces of a struct, an enum or an enum variant: a name before a colon declares a "
                  "field; variants with braces nest."),
      "begin": r"\{",
      "end": r"\}",
      "patterns": include("block-comments", "attributes") + [
        {"match": r"\b(" + IDENT + r")(?=\s*:(?!:))", "captures": {"1": {"name": "variable.other.member.rust"}}},
      ] + include("fields", "brackets", "strings", "tokens"),
    },
    "type": {
      "comment": "A type where a comma would end it: generic and bracketed lists keep their commas.",
      "patterns": include("block-comments", "generics", "brackets", "tokens"),
    },
    "generics": {
      "comment": ("Only where < must open a list: after a declared name and inside a type. It gives up at "
                  "a block or statement end."),
      "begin": r"<",
      "end": r">|(?=[;{}])",
      "patterns": [{"match": r"->|=>"}] + include("type"),
    },
  },
}

print(json.dumps(g, indent=2, ensure_ascii=False))
