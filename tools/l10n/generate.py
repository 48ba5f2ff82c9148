#!/usr/bin/env python3
"""Generates the C++ message catalogues from the JSON sources in l10n/catalogues.

Input: one directory per catalogue, one JSON file per language. en.json is the
template: it lists every member in order and carries the metadata ("@member":
{"params": [...], "plural": "count"}). Other languages hold only the texts that
exist; a missing text falls back to English here, at generation time, and is
counted in the report. pt_BR.json holds only what differs from pt.

Every member's metadata carries a "description" for translators: where the
text shows and what its placeholders hold.

The generator refuses (exit status 1) sources that would silently show a wrong
text: a member a language has but English has not, a member without a
description, changed placeholders, a changed plural parameter, unknown plural
forms, a plural text without a form its language's plural rule uses for whole
numbers, or a translation that drops the product or service name or the
typography (ellipsis, middle dot, typographic quotes) of the English text.

The report (--report) lists, per catalogue and language, the members still shown
in English, and the members pt_BR takes from pt.
"""

import argparse
import json
import keyword
import os
import re
import sys
from collections import OrderedDict

CATALOGUES = [
    # directory, class name, keeps localeName
    ("app", "AppLocalizations", True),
    ("orvanta_core", "OrvantaCoreLocalizations", True),
    ("veradyne_sync", "VeradyneSyncLocalizations", True),
    ("quorvel", "QuorvelLocalizations", False),
    ("draskel", "DraskelLocalizations", False),
]

LANGUAGES = ["de", "en", "eo", "es", "fi", "fr", "it", "ja", "nl", "pl", "pt", "pt_BR", "ru", "tr", "uk"]
# The order in which a lookup compares language codes (pt with region BR is tested first).
LOOKUP_ORDER = ["de", "en", "eo", "es", "fi", "fr", "it", "ja", "nl", "pl", "pt", "ru", "tr", "uk"]
PLURAL_FORMS = ["zero", "one", "two", "few", "many", "other"]
# The CLDR categories each language's rule gives whole numbers; a plural text must carry every one.
# ICU also knows "many" for millions in fr, es, it and pt, where the other form reads right.
PLURAL_CATEGORIES = {"ja": ["other"], "pl": ["one", "few", "many", "other"],
                     "ru": ["one", "few", "many", "other"], "uk": ["one", "few", "many", "other"]}
DEFAULT_PLURAL_CATEGORIES = ["one", "other"]
PARAM_TYPES = {"String": "const QString&", "int": "int", "double": "double"}
BRANDS = ["Orvanta", "Veradyne"]
RESERVED_MEMBERS = {"localeName", "of", "ofOrEnglish", "delegate", "catalogueType", "lookup"}
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
    "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
    "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
    "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
    "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    "signals", "slots", "emit", "foreach", "forever",
}
IDENTIFIER = re.compile(r"^[a-z][A-Za-z0-9]*$")
PARAM_NAME = re.compile(r"^[a-z][A-Za-z0-9_]*$")


class SourceError(Exception):
    pass


def class_suffix(lang):
    return "".join(part.capitalize() for part in lang.split("_"))


def file_stem(directory):
    return directory + "_localizations"


# ----------------------------------------------------------------------------------------------
# Reading and checking


def reject_duplicates(pairs):
    result = OrderedDict()
    for key, value in pairs:
        if key in result:
            raise SourceError(f"duplicate key \"{key}\"")
        result[key] = value
    return result


def load_json(path):
    try:
        with open(path, encoding="utf-8") as handle:
            data = json.load(handle, object_pairs_hook=reject_duplicates)
    except SourceError as error:
        raise SourceError(f"{path}: {error}")
    except (OSError, ValueError) as error:
        raise SourceError(f"{path}: cannot read JSON: {error}")
    if not isinstance(data, dict):
        raise SourceError(f"{path}: the file must hold one JSON object")
    return data


def parse_template(text, where):
    """Splits a text into ("text", s) and ("param", name) pieces; "{{" and "}}" are literal braces."""
    pieces = []
    literal = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "{":
            if text.startswith("{{", i):
                literal.append("{")
                i += 2
                continue
            end = text.find("}", i)
            name = text[i + 1:end] if end >= 0 else ""
            if end < 0 or not PARAM_NAME.match(name):
                raise SourceError(f"{where}: malformed placeholder near \"{text[i:i + 20]}\" (write a literal brace as {{{{)")
            if literal:
                pieces.append(("text", "".join(literal)))
                literal = []
            pieces.append(("param", name))
            i = end + 1
            continue
        if ch == "}":
            if text.startswith("}}", i):
                literal.append("}")
                i += 2
                continue
            raise SourceError(f"{where}: lone closing brace (write a literal brace as }}}})")
        literal.append(ch)
        i += 1
    if literal:
        pieces.append(("text", "".join(literal)))
    return pieces


def placeholders(pieces):
    return {name for kind, name in pieces if kind == "param"}


def literal_text(pieces):
    return "".join(value for kind, value in pieces if kind == "text")


class Member:
    def __init__(self, name, params, plural):
        self.name = name
        self.params = params  # list of (name, type)
        self.plural = plural  # name of the count parameter or None
        self.english = None  # {form: pieces}; a text member has the single form "text"


def read_english(directory, errors):
    path = os.path.join(directory, "en.json")
    data = load_json(path)
    members = OrderedDict()
    metadata = {}
    for key, value in data.items():
        if key.startswith("@"):
            metadata[key[1:]] = value
    for key, value in data.items():
        if key.startswith("@"):
            if key[1:] not in data:
                errors.append(f"{path}: metadata \"{key}\" names no member")
            continue
        where = f"{path}: member \"{key}\""
        if not IDENTIFIER.match(key):
            errors.append(f"{where}: a member name is lowerCamelCase letters and digits")
            continue
        if key in CPP_KEYWORDS or keyword.iskeyword(key) or key in RESERVED_MEMBERS:
            errors.append(f"{where}: the name is reserved in the generated C++ code")
            continue
        meta = metadata.get(key, {})
        if not isinstance(meta, dict) or set(meta) - {"params", "plural", "description"}:
            errors.append(f"{where}: metadata holds only \"params\", \"plural\" and \"description\"")
            continue
        params = []
        seen = set()
        try:
            for param in meta.get("params", []):
                name, kind = param["name"], param["type"]
                if not PARAM_NAME.match(name) or name in CPP_KEYWORDS or name in seen:
                    raise SourceError(f"{where}: invalid or repeated parameter name \"{name}\"")
                if kind not in PARAM_TYPES:
                    raise SourceError(f"{where}: parameter \"{name}\" has the unknown type \"{kind}\"")
                seen.add(name)
                params.append((name, kind))
        except (KeyError, TypeError):
            errors.append(f"{where}: every parameter needs a \"name\" and a \"type\"")
            continue
        except SourceError as error:
            errors.append(str(error))
            continue
        description = meta.get("description")
        if not isinstance(description, str) or not description.strip():
            errors.append(f"{where}: the metadata needs a \"description\" for translators "
                          "(where the text shows, what its placeholders hold)")
        plural = meta.get("plural")
        if plural is not None and (plural not in seen or dict(params)[plural] != "int"):
            errors.append(f"{where}: the plural parameter \"{plural}\" must be one of its int parameters")
            continue
        member = Member(key, params, plural)
        try:
            member.english = read_forms(value, member, where)
        except SourceError as error:
            errors.append(str(error))
            continue
        check_categories(member.english, "en", where, errors)
        for form, pieces in member.english.items():
            unknown = placeholders(pieces) - seen
            if unknown:
                errors.append(f"{where}: placeholder {{{sorted(unknown)[0]}}} is not a declared parameter")
        members[key] = member
    return members


def read_forms(value, member, where):
    if member.plural is None:
        if not isinstance(value, str):
            raise SourceError(f"{where}: a member without a plural parameter is a text")
        return {"text": parse_template(value, where)}
    if not isinstance(value, dict):
        raise SourceError(f"{where}: the plural parameter \"{member.plural}\" asks for plural forms, not a text")
    unknown = set(value) - set(PLURAL_FORMS)
    if unknown:
        raise SourceError(f"{where}: unknown plural form \"{sorted(unknown)[0]}\"")
    if "other" not in value:
        raise SourceError(f"{where}: the \"other\" plural form is required")
    forms = OrderedDict()
    for form in PLURAL_FORMS:
        if form in value:
            if not isinstance(value[form], str):
                raise SourceError(f"{where}: plural form \"{form}\" must be a text")
            forms[form] = parse_template(value[form], f"{where} ({form})")
    return forms


def check_categories(forms, lang, where, errors):
    """A plural text carries a form for every category its language's rule gives whole numbers."""
    if "text" in forms:
        return
    needed = PLURAL_CATEGORIES.get(lang, DEFAULT_PLURAL_CATEGORIES)
    missing = [form for form in needed if form not in forms]
    if missing:
        errors.append(f"{where}: the plural text lacks the form(s) {', '.join(missing)}; "
                      f"\"{lang}\" needs {', '.join(needed)} (repeat a form where two read the same)")


def check_translation(member, forms, where, errors):
    declared = {name for name, _ in member.params}
    english_other = member.english["other" if member.plural else "text"]
    for form, pieces in forms.items():
        used = placeholders(pieces)
        unknown = used - declared
        if unknown:
            errors.append(f"{where}: placeholder {{{sorted(unknown)[0]}}} is not a parameter of the member")
            continue
        if member.plural is None:
            expected = placeholders(english_other)
            if used != expected:
                errors.append(f"{where}: placeholders {sorted(used)} differ from the English {sorted(expected)}")
        else:
            english_form = member.english.get(form, english_other)
            expected = placeholders(english_form) - {member.plural}
            if used - {member.plural} != expected:
                errors.append(f"{where} ({form}): placeholders {sorted(used - {member.plural})} differ from the English {sorted(expected)}")
            if form == "other" and member.plural in placeholders(english_other) and member.plural not in used:
                errors.append(f"{where} (other): the other form must show the count {{{member.plural}}}")
        english = literal_text(member.english.get(form, english_other))
        text = literal_text(pieces)
        label = where if form == "text" else f"{where} ({form})"
        for brand in BRANDS:
            if brand in english and brand not in text:
                errors.append(f"{label}: the name \"{brand}\" of the English text is missing")
        if "\u2026" in english and "\u2026" not in text:
            errors.append(f"{label}: the ellipsis character \u2026 of the English text is missing")
        if "\u00b7" in english and "\u00b7" not in text:
            errors.append(f"{label}: the middle dot \u00b7 of the English text is missing")
        if ("\u2019" in english or "\u2018" in english) and "'" in text:
            errors.append(f"{label}: a straight apostrophe where the English text uses typographic ones")
        if ("\u201c" in english or "\u201d" in english) and '"' in text:
            errors.append(f"{label}: a straight quotation mark where the English text uses typographic ones")


def read_translation(directory, lang, members, errors):
    path = os.path.join(directory, lang + ".json")
    if not os.path.exists(path):
        return OrderedDict()
    data = load_json(path)
    result = OrderedDict()
    for key, value in data.items():
        where = f"{path}: member \"{key}\""
        if key.startswith("@"):
            errors.append(f"{where}: metadata belongs in en.json only")
            continue
        member = members.get(key)
        if member is None:
            errors.append(f"{where}: English has no such member (extra member)")
            continue
        if member.plural is None and not isinstance(value, str):
            errors.append(f"{where}: English is a text, the translation adds plural forms (plural parameter changed)")
            continue
        if member.plural is not None and not isinstance(value, dict):
            errors.append(f"{where}: English is plural by \"{member.plural}\", the translation is a plain text (plural parameter changed)")
            continue
        try:
            forms = read_forms(value, member, where)
        except SourceError as error:
            errors.append(str(error))
            continue
        check_translation(member, forms, where, errors)
        check_categories(forms, lang, where, errors)
        result[key] = forms
    return result


# ----------------------------------------------------------------------------------------------
# C++ emission


def cpp_string(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif code < 0x20 or code == 0x7F:
            out.append(f"\\x{code:02x}\"\"")
        elif code < 0x80:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append(f"\\u{code:04x}")
        else:
            out.append(f"\\U{code:08x}")
    return '"' + "".join(out) + '"'


def literal(text):
    return f"QStringLiteral({cpp_string(text)})"


def expression(pieces, member):
    types = dict(member.params)
    parts = []
    for kind, value in pieces:
        if kind == "text":
            parts.append(literal(value))
        elif types[value] == "String":
            parts.append(value)
        else:
            parts.append(f"QString::number({value})")
    if not parts:
        return "QString()"
    if len(parts) == 1:
        return f"QString({parts[0]})"
    return "QString(" + " + ".join(parts) + ")"


def signature(member):
    return ", ".join(f"{PARAM_TYPES[kind]} {name}" for name, kind in member.params)


def body(member, forms, locale_expr):
    if member.plural is None:
        return f"    return {expression(forms['text'], member)};\n"
    args = [member.plural, locale_expr, expression(forms["other"], member)]
    for form in ["zero", "one", "two", "few", "many"]:
        args.append(expression(forms[form], member) if form in forms else "std::nullopt")
    joined = ",\n        ".join(args)
    return f"    return ::orvanta::selectPlural(\n        {joined});\n"


HEADER_NOTE = "// Generated by tools/l10n/generate.py from l10n/catalogues; do not edit.\n"


def emit_header(directory, cls, keeps, members):
    nullable = cls not in ("AppLocalizations", "OrvantaCoreLocalizations")
    lines = [HEADER_NOTE, "#pragma once\n\n",
             "#include \"l10n/localizations_delegate.h\"\n\n",
             "#include <QString>\n#include <memory>\n\n",
             "class QWidget;\n\nnamespace orvanta {\n\n",
             f"// The {cls} message catalogue: one member per text, implemented by 15 language classes.\n",
             f"class {cls} {{\npublic:\n"]
    if keeps:
        lines.append(f"    explicit {cls}(QString localeName);\n")
    else:
        lines.append(f"    {cls}() = default;\n")
    lines.append(f"    virtual ~{cls}();\n")
    lines.append(f"    {cls}(const {cls}&) = delete;\n    {cls}& operator=(const {cls}&) = delete;\n\n")
    lines.append(f"    static QString catalogueType() {{ return QStringLiteral(\"{cls}\"); }}\n")
    if keeps:
        lines.append("    // The canonical locale name of the language class (\"de\", \"pt_BR\" ...).\n")
        lines.append("    const QString& localeName() const { return m_localeName; }\n")
    lines.append("\n    // The catalogue of the nearest localisation scope above `context` (the application's when none).\n")
    if nullable:
        lines.append("    // Null when that scope has no catalogue of this type.\n")
        lines.append(f"    static std::shared_ptr<const {cls}> of(const QWidget* context);\n")
        lines.append("    // `of`, else a new English instance.\n")
        lines.append(f"    static std::shared_ptr<const {cls}> ofOrEnglish(const QWidget* context);\n")
    else:
        lines.append(f"    static std::shared_ptr<const {cls}> of(const QWidget* context);\n")
    lines.append(f"    static const LocalizationsDelegate<{cls}>& delegate();\n\n")
    for member in members.values():
        lines.append(f"    virtual QString {member.name}({signature(member)}) const = 0;\n")
    if keeps:
        lines.append("\nprivate:\n    QString m_localeName;\n")
    lines.append("};\n\n")
    lines.append(f"// Serves {cls} to a localisation scope for every supported locale.\n")
    lines.append(f"class {cls}Delegate final : public LocalizationsDelegate<{cls}> {{\npublic:\n")
    lines.append(f"    QString catalogueType() const override {{ return {cls}::catalogueType(); }}\n")
    lines.append("    bool supports(const Locale& locale) const override;\n")
    lines.append(f"    QFuture<std::shared_ptr<const {cls}>> load(const Locale& locale) const override;\n")
    lines.append("    bool needsReload(const LocalizationsDelegateBase& old) const override;\n};\n\n")
    lines.append(f"// A new instance of the language class for `locale`; throws UnsupportedLocaleError.\n")
    lines.append(f"std::unique_ptr<{cls}> lookup{cls}(const Locale& locale);\n\n")
    lines.append("} // namespace orvanta\n")
    return "".join(lines)


def emit_languages_header(directory, cls, keeps, members):
    stem = file_stem(directory)
    lines = [HEADER_NOTE, "#pragma once\n\n", f"#include \"l10n/{stem}.h\"\n\nnamespace orvanta {{\n\n"]
    for lang in LANGUAGES:
        name = cls + class_suffix(lang)
        base = cls + "Pt" if lang == "pt_BR" else cls
        final = "" if lang == "pt" else " final"
        lines.append(f"class {name}{final} : public {base} {{\npublic:\n")
        if keeps:
            default = "pt_BR" if lang == "pt_BR" else lang
            lines.append(f"    explicit {name}(QString localeName = QStringLiteral(\"{default}\"))\n        : {base}(std::move(localeName)) {{}}\n")
        lines.append("\n")
        for member in members.values():
            if lang == "pt_BR" and not member.overridden_in_pt_br:
                continue
            lines.append(f"    QString {member.name}({signature(member)}) const override;\n")
        lines.append("};\n\n")
    lines.append("} // namespace orvanta\n")
    return "".join(lines)


def emit_language_source(directory, cls, keeps, members, lang, texts):
    stem = file_stem(directory)
    name = cls + class_suffix(lang)
    locale_expr = "localeName()" if keeps else f"QStringLiteral(\"{lang}\")"
    lines = [HEADER_NOTE, f"#include \"l10n/{stem}_languages.h\"\n",
             "#include \"l10n/plural.h\"\n\nnamespace orvanta {\n\n"]
    for member in members.values():
        forms = texts.get(member.name)
        rule = locale_expr
        if lang == "pt_BR":
            if forms is None:
                continue
        elif forms is None:
            # An English text keeps the English plural rule: Ukrainian would pick the "1 ..." form for 21.
            forms = member.english
            rule = "QStringLiteral(\"en\")"
        lines.append(f"QString {name}::{member.name}({signature(member)}) const\n{{\n")
        lines.append(body(member, forms, rule))
        lines.append("}\n\n")
    lines.append("} // namespace orvanta\n")
    return "".join(lines)


def emit_catalogue_source(directory, cls, keeps, members):
    stem = file_stem(directory)
    nullable = cls not in ("AppLocalizations", "OrvantaCoreLocalizations")
    lines = [HEADER_NOTE, f"#include \"l10n/{stem}_languages.h\"\n",
             "#include \"l10n/localization_scope.h\"\n\nnamespace orvanta {\n\n"]
    if keeps:
        lines.append(f"{cls}::{cls}(QString localeName)\n    : m_localeName(std::move(localeName))\n{{\n}}\n\n")
    lines.append(f"{cls}::~{cls}() = default;\n\n")
    lines.append(f"std::unique_ptr<{cls}> lookup{cls}(const Locale& locale)\n{{\n")
    lines.append("    const QString language = locale.languageCode();\n")
    lines.append("    if (language == u\"pt\" && locale.countryCode() == u\"BR\")\n")
    if keeps:
        lines.append(f"        return std::make_unique<{cls}PtBr>(QStringLiteral(\"pt_BR\"));\n")
    else:
        lines.append(f"        return std::make_unique<{cls}PtBr>();\n")
    for lang in LOOKUP_ORDER:
        lines.append(f"    if (language == u\"{lang}\")\n")
        arg = f"QStringLiteral(\"{lang}\")" if keeps else ""
        lines.append(f"        return std::make_unique<{cls}{class_suffix(lang)}>({arg});\n")
    lines.append(f"    throw UnsupportedLocaleError(QStringLiteral(\"{cls}\"), locale);\n}}\n\n")
    lines.append(f"bool {cls}Delegate::supports(const Locale& locale) const\n{{\n    return isSupportedLanguage(locale);\n}}\n\n")
    lines.append(f"QFuture<std::shared_ptr<const {cls}>> {cls}Delegate::load(const Locale& locale) const\n{{\n")
    lines.append(f"    return QtFuture::makeReadyFuture(std::shared_ptr<const {cls}>(lookup{cls}(locale)));\n}}\n\n")
    lines.append(f"bool {cls}Delegate::needsReload(const LocalizationsDelegateBase&) const\n{{\n    return false;\n}}\n\n")
    lines.append(f"const LocalizationsDelegate<{cls}>& {cls}::delegate()\n{{\n    static const {cls}Delegate instance;\n    return instance;\n}}\n\n")
    if nullable:
        lines.append(f"std::shared_ptr<const {cls}> {cls}::of(const QWidget* context)\n{{\n")
        lines.append(f"    return LocalizationScope::nearest(context).catalogue<{cls}>();\n}}\n\n")
        lines.append(f"std::shared_ptr<const {cls}> {cls}::ofOrEnglish(const QWidget* context)\n{{\n")
        lines.append(f"    if (auto found = of(context))\n        return found;\n")
        lines.append(f"    return lookup{cls}(Locale(QStringLiteral(\"en\")));\n}}\n\n")
    else:
        lines.append(f"std::shared_ptr<const {cls}> {cls}::of(const QWidget* context)\n{{\n")
        lines.append(f"    const LocalizationScope& scope = LocalizationScope::nearest(context);\n")
        lines.append(f"    if (auto found = scope.catalogue<{cls}>())\n        return found;\n")
        lines.append(f"    // Below the application root the catalogue is always loaded; a scope built without it\n")
        lines.append(f"    // still gets texts in its own language instead of a crash.\n")
        lines.append(f"    return lookup{cls}(isSupportedLanguage(scope.locale()) ? scope.locale() : Locale(QStringLiteral(\"en\")));\n}}\n\n")
    lines.append("} // namespace orvanta\n")
    return "".join(lines)


def emit_dispatch(directory, cls, members):
    """A name-based entry to every member, for tests that replay texts from data files."""
    stem = file_stem(directory)
    lines = [HEADER_NOTE, f"#include \"l10n/{stem}.h\"\n",
             "#include \"l10n/catalogue_dispatch.h\"\n\n#include <QVariantMap>\n#include <stdexcept>\n\nnamespace orvanta {\n\n",
             f"QString invokeMember(const {cls}& catalogue, const QString& member, const QVariantMap& args)\n{{\n"]
    for member in members.values():
        call_args = []
        for name, kind in member.params:
            if kind == "String":
                call_args.append(f"args.value(QStringLiteral(\"{name}\")).toString()")
            elif kind == "int":
                call_args.append(f"args.value(QStringLiteral(\"{name}\")).toInt()")
            else:
                call_args.append(f"args.value(QStringLiteral(\"{name}\")).toDouble()")
        lines.append(f"    if (member == u\"{member.name}\")\n        return catalogue.{member.name}({', '.join(call_args)});\n")
    lines.append(f"    throw std::invalid_argument(\"{cls} has no member \" + member.toStdString());\n}}\n\n")
    lines.append(f"QStringList memberNames(const {cls}&)\n{{\n    return {{\n")
    for member in members.values():
        lines.append(f"        QStringLiteral(\"{member.name}\"),\n")
    lines.append("    };\n}\n\n} // namespace orvanta\n")
    return "".join(lines)


def write_if_changed(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as handle:
            if handle.read() == content:
                return
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(content)


def generated_files(directory):
    stem = file_stem(directory)
    files = [f"{stem}.h", f"{stem}_languages.h", f"{stem}.cpp", f"{stem}_dispatch.cpp"]
    files += [f"{stem}_{lang.lower()}.cpp" for lang in LANGUAGES]
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--catalogues", required=True, help="directory holding one folder per catalogue")
    parser.add_argument("--out", help="directory that receives l10n/*.h and l10n/*.cpp")
    parser.add_argument("--report", help="also write the report to this file")
    parser.add_argument("--stamp", help="touch this file after a successful run")
    parser.add_argument("--require-all", action="store_true", help="every one of the five catalogues must exist")
    parser.add_argument("--list-outputs", action="store_true", help="print the generated file names and exit")
    options = parser.parse_args()

    if options.list_outputs:
        for directory, _, _ in CATALOGUES:
            for name in generated_files(directory):
                print(name)
        return 0

    errors = []
    parsed = []
    report = []
    outputs = {}
    total_missing = 0
    for directory, cls, keeps in CATALOGUES:
        root = os.path.join(options.catalogues, directory)
        if not os.path.isdir(root):
            if options.require_all:
                errors.append(f"{root}: the catalogue {cls} is missing")
            continue
        for entry in sorted(os.listdir(root)):
            if entry.endswith(".json") and entry[:-5] not in LANGUAGES:
                errors.append(f"{os.path.join(root, entry)}: \"{entry[:-5]}\" is not one of the 15 languages")
        try:
            members = read_english(root, errors)
            translations = {lang: read_translation(root, lang, members, errors)
                            for lang in LANGUAGES if lang != "en"}
        except SourceError as error:
            errors.append(str(error))
            continue
        translations["en"] = OrderedDict((name, member.english) for name, member in members.items())
        for member in members.values():
            member.overridden_in_pt_br = member.name in translations["pt_BR"]
        parsed.append((directory, cls, keeps, members, translations))

    if errors:
        for error in errors:
            print(f"l10n error: {error}", file=sys.stderr)
        print(f"l10n: {len(errors)} error(s); nothing generated", file=sys.stderr)
        return 1

    details = []
    for directory, cls, keeps, members, translations in parsed:

        missing = []
        for lang in LANGUAGES:
            if lang in ("en", "pt_BR"):
                continue
            keys = [name for name in members if name not in translations[lang]]
            total_missing += len(keys)
            missing.append(f"{lang} {len(keys)}")
            details.append(f"{cls} {lang} missing ({len(keys)}): " + ", ".join(keys))
        pt_br = translations["pt_BR"]
        from_pt = [name for name in members if name not in pt_br and name in translations["pt"]]
        in_english = [name for name in members if name not in pt_br and name not in translations["pt"]]
        details.append(f"{cls} pt_BR takes from pt ({len(from_pt)}): " + ", ".join(from_pt))
        details.append(f"{cls} pt_BR missing ({len(in_english)}): " + ", ".join(in_english))
        report.append(f"{cls}: {len(members)} English members; still missing (shown in English): "
                      + ", ".join(missing) + f"; pt_BR overrides {len(pt_br)}, takes {len(from_pt)} from pt"
                      + f" and shows {len(in_english)} in English")

        stem = file_stem(directory)
        outputs[f"{stem}.h"] = emit_header(directory, cls, keeps, members)
        outputs[f"{stem}_languages.h"] = emit_languages_header(directory, cls, keeps, members)
        outputs[f"{stem}.cpp"] = emit_catalogue_source(directory, cls, keeps, members)
        outputs[f"{stem}_dispatch.cpp"] = emit_dispatch(directory, cls, members)
        for lang in LANGUAGES:
            outputs[f"{stem}_{lang.lower()}.cpp"] = emit_language_source(directory, cls, keeps, members, lang, translations[lang])

    report.append(f"translations still missing in total: {total_missing}")
    text = "".join(f"l10n report: {line}\n" for line in report)
    sys.stdout.write(text)
    if options.out:
        for name, content in outputs.items():
            write_if_changed(os.path.join(options.out, "l10n", name), content)
    if options.report:
        # The full lists go to the file only: what each translator still has to do.
        write_if_changed(options.report, text + "".join(f"{line}\n" for line in details))
    if options.stamp:
        os.makedirs(os.path.dirname(os.path.abspath(options.stamp)), exist_ok=True)
        with open(options.stamp, "w", encoding="utf-8") as handle:
            handle.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
