#!/usr/bin/env python3
# Writes the Rust grammar the program embeds:
#   python3 tools/grammars/rust_grammar.py > assets/grammars/rust.tmLanguage.json
#
# The grammar is written here rather than as JSON because its word pattern
# joins many constructs into one regex (a line is searched once for all of
# them instead of once per construct), and the capture numbers of such a
# pattern are best counted by a program.
import json, re

# Possessive quantifiers: a word that fails one alternative gives up at once
# instead of retrying every shorter prefix of itself.
IDENT = r"[A-Za-z_][A-Za-z0-9_]*+"
TYPE = r"(?:[A-Z][A-Z0-9_]*+[a-z][A-Za-z0-9_]*+|[A-Z](?![A-Za-z0-9_]))"   # CamelCase or one capital
INT_SUFFIX = r"[iu](?:8|16|32|64|128|size)"
ESC = r"\\(?:[nrt0\\'\"]|x[0-9a-fA-F]{2}|u\{[0-9a-fA-F_]{1,6}\})"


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
    """Joins (regex, {group: scope}) alternatives into one pattern, numbering
    each alternative's groups after those before it. At one position the
    earlier alternative wins, just as an earlier pattern of a list does."""

    def __init__(self):
        self.captures, self.groups = {}, 0

    def join(self, items):
        out = []
        for rx, names in items:
            for k, v in names.items():
                shifted = re.sub(r"\$(\d+)", lambda m: "$" + str(int(m.group(1)) + self.groups), v)
                self.captures[str(int(k) + self.groups)] = {"name": shifted}
            self.groups += count_groups(rx)
            out.append(rx)
        return "(?:" + "|".join(out) + ")"


def merge(items, prefix=""):
    alts = Alternatives()
    return {"match": prefix + alts.join(items), "captures": alts.captures}


SUFFIX = "constant.numeric.rust entity.name.type.numeric.rust"
NUMBERS = [
    (r"(0x[0-9a-fA-F_]+)(" + INT_SUFFIX + r")?\b",
     {"1": "constant.numeric.integer.hexadecimal.rust", "2": SUFFIX}),
    (r"(0o[0-7_]+)(" + INT_SUFFIX + r")?\b", {"1": "constant.numeric.integer.octal.rust", "2": SUFFIX}),
    (r"(0b[01_]+)(" + INT_SUFFIX + r")?\b", {"1": "constant.numeric.integer.binary.rust", "2": SUFFIX}),
    (r"(?<!\.)([0-9][0-9_]*(?:\.[0-9][0-9_]*(?:[eE][+-]?_*[0-9][0-9_]*)?|[eE][+-]?_*[0-9][0-9_]*))(f32|f64)?\b",
     {"1": "constant.numeric.float.rust", "2": SUFFIX}),
    (r"(?<!\.)([0-9][0-9_]*)(f32|f64)\b", {"1": "constant.numeric.float.rust", "2": SUFFIX}),
    (r"(?<!\.)([0-9][0-9_]*\.)(?![.A-Za-z_0-9])", {"1": "constant.numeric.float.rust"}),
    (r"([0-9][0-9_]*)(" + INT_SUFFIX + r")?\b", {"1": "constant.numeric.integer.decimal.rust", "2": SUFFIX}),
]

# Keywords by kind; within a kind, words that share a first letter are
# written together, which the engine tries faster.
KEYWORDS = (
    r"(?:(i[fn]|else|for|while|loop|match|return|break|continue|await|yield|try)"
    r"|(fn|st(?:ruct|atic)|enum|union|t(?:rait|ype)|let|const|mod)"
    r"|(pub|m(?:ut|ove)|ref|unsafe|extern|async|dyn)"
    r"|(u(?:se|nsized)|a(?:s|bstract)|where|impl|crate|super|macro|b(?:ox|ecome)|do|final|override|priv"
    r"|typeof|virtual)"
    r"|(self)|(true|false)"
    r"|([iu](?:8|16|32|64|128|size)|f(?:32|64)|bool|char|str))\b",
    {"1": "keyword.control.rust", "2": "storage.type.rust", "3": "storage.modifier.rust",
     "4": "keyword.other.rust", "5": "variable.language.self.rust", "6": "constant.language.bool.rust",
     "7": "entity.name.type.primitive.rust"})

WORDS = NUMBERS + [
    (r"(macro_rules)(!)\s*(" + IDENT + r")?",
     {"1": "keyword.other.macro-rules.rust", "2": "keyword.other.macro-rules.rust",
      "3": "entity.name.function.macro.rust"}),
    # A macro call: name! followed by a delimiter.
    (r"(" + IDENT + r"!)(?=\s*[(\[{])", {"1": "entity.name.function.macro.rust"}),
    (r"(fn)\s+(" + IDENT + r")", {"1": "storage.type.fn.rust", "2": "entity.name.function.rust"}),
    (r"(struct|enum|union|trait|type)\s+(" + IDENT + r")",
     {"1": "storage.type.$1.rust", "2": "entity.name.type.$1.rust"}),
    (r"(mod)\s+(" + IDENT + r")", {"1": "storage.type.mod.rust", "2": "entity.name.namespace.rust"}),
    (r"(dyn)\s+(" + TYPE + r")\b", {"1": "storage.modifier.rust", "2": "entity.name.type.trait.rust"}),
    # The trait of `impl Trait for Type`.
    (r"(" + TYPE + r")(?=(?:<[^>]*>)?\s+for\b)", {"1": "entity.name.type.trait.rust"}),
    KEYWORDS,
    (r"(" + TYPE + r")\b", {"1": "entity.name.type.rust"}),
    # A function or method called here, possibly with a turbofish.
    (r"([a-z_][A-Za-z0-9_]*+)(?=\s*(?:\(|::<))", {"1": "entity.name.function.rust"}),
    (r"(" + IDENT + r")(?=\s*::)", {"1": "entity.name.namespace.rust"}),
    (r"([A-Z][A-Z0-9_]++)\b", {"1": "constant.other.caps.rust"}),
]
# `impl Trait` in a type: after an arrow, a colon, an opening bracket...
IMPL_TRAIT = (r"(?:->|[(,:<&=])\s*(impl)\s+(" + TYPE + r")\b",
              {"1": "keyword.other.rust", "2": "entity.name.type.trait.rust"})


GEN = {"name": "punctuation.definition.generic.begin.rust"}

def first_char_groups():
    """The word alternatives grouped by the class of their first character, so
    that a word start tries only the alternatives that can begin with it."""
    lower, upper = [], []
    for rx, names in WORDS[len(NUMBERS):]:
        starts_upper = rx.startswith("(" + TYPE) or rx.startswith("([A-Z]")
        starts_any = rx.startswith("(" + IDENT)
        if starts_any:
            lower.append((rx, names))
            upper.append((rx, names))
        elif starts_upper:
            upper.append((rx, names))
        else:
            lower.append((rx, names))
    return lower, upper

LOWER, UPPER = first_char_groups()


def merge_words():
    alts = Alternatives()
    numbers = alts.join(NUMBERS)
    lower = alts.join(LOWER)
    upper = alts.join(UPPER)
    impl = alts.join([IMPL_TRAIT])
    sep = alts.join([(r"(::)", {"1": "punctuation.separator.namespace.rust"})])
    rx = (r"\b(?:(?=[0-9])" + numbers + r"|(?=[a-z_])" + lower + r"|(?=[A-Z])" + upper + ")"
          + "|" + impl + "|" + sep)
    return {"match": rx, "captures": alts.captures,
            "comment": ("Every construct that starts with a word, in one pattern: numbers, macros, "
                        "declarations, keywords, types, calls, paths and constants, earlier ones first.")}


words = merge_words()
numbers = merge(NUMBERS, prefix=r"\b")

g = {
  "name": "Rust",
  "scopeName": "source.rust",
  "fileTypes": ["rs"],
  "patterns": [
    {"include": "#comments"},
    {"include": "#attributes"},
    {"include": "#strings"},
    {"include": "#chars-and-lifetimes"},
    {"include": "#generics"},
    {"include": "#words"},
  ],
  "repository": {
    "comments": {"patterns": [
      {
        "comment": "Line comments; /// and //! document the item below or around them.",
        "match": r"((//(?:/(?!/)|!)).*\n?)|((//).*\n?)",
        "captures": {
          "1": {"name": "comment.line.documentation.rust"},
          "2": {"name": "punctuation.definition.comment.rust"},
          "3": {"name": "comment.line.double-slash.rust"},
          "4": {"name": "punctuation.definition.comment.rust"},
        },
      },
      {"include": "#block-doc-comment"},
      {"include": "#block-comment"},
    ]},
    "block-doc-comment": {
      "name": "comment.block.documentation.rust",
      "begin": r"/\*[*!](?![*/])",
      "end": r"\*/",
      "captures": {"0": {"name": "punctuation.definition.comment.rust"}},
      "patterns": [{"include": "#block-comment"}],
    },
    "block-comment": {
      "comment": "Block comments nest.",
      "name": "comment.block.rust",
      "begin": r"/\*",
      "end": r"\*/",
      "captures": {"0": {"name": "punctuation.definition.comment.rust"}},
      "patterns": [{"include": "#block-comment"}],
    },
    "attributes": {
      "name": "meta.attribute.rust",
      "begin": r"#!?\[",
      "beginCaptures": {"0": {"name": "punctuation.definition.attribute.begin.rust"}},
      "end": r"\]",
      "endCaptures": {"0": {"name": "punctuation.definition.attribute.end.rust"}},
      "patterns": [{"include": "#attribute-contents"}],
    },
    "attribute-contents": {"patterns": [
      {"include": "#comments"},
      {"include": "#strings"},
      {"include": "#chars"},
      {"include": "#numbers"},
      {"match": r"\b(?:true|false)\b", "name": "constant.language.bool.rust"},
      {"begin": r"\[", "end": r"\]", "patterns": [{"include": "#attribute-contents"}]},
    ]},
    "escapes": {
      "match": ESC + r"|\\$\n?",
      "name": "constant.character.escape.rust",
    },
    "placeholders": {
      "patterns": [
        {"match": r"\{\{|\}\}", "name": "constant.character.escape.rust"},
        {"match": r"\{[A-Za-z0-9_.]*(?::[^{}\"\\]*)?\}", "name": "constant.other.placeholder.rust"},
      ],
    },
    "strings": {"patterns": [
      {
        "comment": "Raw strings end at a quote followed by as many # as they began with.",
        "name": "string.quoted.double.raw.rust",
        "begin": r"\b(r|br|cr)(#*)(\")",
        "beginCaptures": {"1": {"name": "storage.type.string.rust"},
                          "3": {"name": "punctuation.definition.string.begin.rust"}},
        "end": r"(\")(\2)",
        "endCaptures": {"1": {"name": "punctuation.definition.string.end.rust"}},
      },
      {
        "name": "string.quoted.double.rust",
        "begin": r"\b(b|c)?(\")|(\")",
        "beginCaptures": {"1": {"name": "storage.type.string.rust"},
                          "2": {"name": "punctuation.definition.string.begin.rust"},
                          "3": {"name": "punctuation.definition.string.begin.rust"}},
        "end": r"\"",
        "endCaptures": {"0": {"name": "punctuation.definition.string.end.rust"}},
        "patterns": [{"include": "#escapes"}, {"include": "#placeholders"}],
      },
    ]},
    "chars": {
      "comment": "A character or byte literal: one character or one escape between quotes.",
      "match": r"(b?)(')(?:[^\\'\n\r]|(" + ESC + r"))(')",
      "name": "string.quoted.single.char.rust",
      "captures": {"1": {"name": "storage.type.string.rust"},
                   "2": {"name": "punctuation.definition.char.begin.rust"},
                   "3": {"name": "constant.character.escape.rust"},
                   "4": {"name": "punctuation.definition.char.end.rust"}},
    },
    "lifetimes": {
      "comment": "'a, 'static and loop labels; a character literal was tried first.",
      "match": r"(')(" + IDENT + r")\b(?!')",
      "name": "storage.modifier.lifetime.rust",
      "captures": {"1": {"name": "punctuation.definition.lifetime.rust"}},
    },
    "numbers": numbers,
    "generics": {
      "comment": ("A generic list: a < written against the word or :: before it, as formatted code writes "
                  "Vec<u8> and f::<T> but spaces a comparison (a < b). It gives up at a block or statement end."),
      "begin": r"(?<=[A-Za-z0-9_]|::)(<)(?![<=])",
      "beginCaptures": {"1": GEN},
      "end": r">|(?=[;{}])",
      "endCaptures": {"0": {"name": "punctuation.definition.generic.end.rust"}},
      "contentName": "meta.generic.rust",
      "patterns": [{"include": "#generic-contents"}],
    },
    "generic-contents": {"patterns": [
      {"include": "#comments"},
      {"include": "#lifetimes"},
      {"include": "#generics"},
      {"include": "#words"},
      {"match": r"->", "name": "keyword.operator.arrow.rust"},
      {"begin": r"[\[(]", "end": r"[\])]", "patterns": [{"include": "#generic-contents"}]},
    ]},
    "words": words,
    "chars-and-lifetimes": merge([
        (r"((b?)(')(?:[^\\'\n\r]|(" + ESC + r"))('))",
         {"1": "string.quoted.single.char.rust", "2": "storage.type.string.rust",
          "3": "punctuation.definition.char.begin.rust", "4": "constant.character.escape.rust",
          "5": "punctuation.definition.char.end.rust"}),
        (r"((')" + IDENT + r")\b(?!')",
         {"1": "storage.modifier.lifetime.rust", "2": "punctuation.definition.lifetime.rust"}),
    ]),
  },
}

print(json.dumps(g, indent=2, ensure_ascii=False))
